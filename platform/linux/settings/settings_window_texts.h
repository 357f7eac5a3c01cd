// The settings window's texts that are the system's own: the shared list (settings/system_texts.h),
// each shown through the catalogue by its English text (the message id), which the Japanese
// catalogue gives as the system's Japanese text.
#pragma once

#include "settings/system_texts.h"
#include "translation.h"

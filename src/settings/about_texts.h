// The about area's texts (string-table entries 1, 3 and 4): one definition for the Windows
// resource script and the Linux settings window. Plain macros, so the resource compiler can
// read them too.
#pragma once

#define POROMEKI_ABOUT_COPYRIGHT "Copyright (C) 2026 ポロメキ"
#define POROMEKI_ABOUT_HOME_PAGE "http://poromeki.example/"
#define POROMEKI_ABOUT_MAIL_ADDRESS "pimo@poromeki.example"

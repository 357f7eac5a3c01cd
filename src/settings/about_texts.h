// The about area's texts (the Windows string table's entries 2 to 5) and the saver's English name
// and copyright: one definition for the Windows resource script (string tables and version
// resource) and the Linux settings window. Plain macros, so the resource compiler can read them.
#pragma once

#define POROMEKI_ABOUT_COPYRIGHT "Copyright (C) 2026 ポロメキ"
#define POROMEKI_ABOUT_HOME_PAGE "http://poromeki.example/"
#define POROMEKI_ABOUT_MAIL_ADDRESS "pimo@poromeki.example"
#define POROMEKI_VERSION "0.5.1"
#define POROMEKI_ENGLISH_NAME "Poromeki"
#define POROMEKI_ENGLISH_COPYRIGHT "Copyright (C) 2026 Poromeki"

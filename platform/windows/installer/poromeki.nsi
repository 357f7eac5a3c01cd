; The Windows installer of poromeki, in Japanese and English (NSIS, built by makensis from the
; cross build). It puts poromeki.scr and its tune ポロメキ.mid into the system folder of 32-bit
; programs (SysWOW64 on 64-bit Windows, System32 on 32-bit), can make it the installing user's
; screen saver (remembering the previous one), and registers an uninstaller that undoes both.
; The settings file (ポロメキ.ini in the Windows directory) belongs to the user: neither the
; installer nor the uninstaller touches it.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DSCR=poromeki.scr -DTUNE=tune.mid -DICON=icon.ico
;          -DOUTFILE=setup.exe poromeki.nsi
;
; Command line: /S silent; /NOACTIVATE leaves the current screen saver as it is.
; The uninstaller's quiet command line is registered as QuietUninstallString.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!ifndef VERSION | SCR | TUNE | ICON | OUTFILE
  !error "VERSION, SCR, TUNE, ICON and OUTFILE must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\poromeki"
; Per user: the screen saver values from before poromeki was made the screen saver.
!define SAVED_KEY "Software\poromeki\Installer"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17

Name "$(AppName)"
OutFile "${OUTFILE}"
; The uninstaller lives here; the screen saver itself goes to the system folder.
InstallDir "$PROGRAMFILES\poromeki"
BrandingText "poromeki ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "poromeki"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "poromeki ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 ポロメキ"

Var SystemFolder

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString AppName ${LANG_ENGLISH} "poromeki"
LangString AppName ${LANG_JAPANESE} "ポロメキ"
LangString Publisher ${LANG_ENGLISH} "ポロメキ"
LangString Publisher ${LANG_JAPANESE} "ポロメキ"
LangString SectionSaver ${LANG_ENGLISH} "Screen saver (poromeki.scr and its tune)"
LangString SectionSaver ${LANG_JAPANESE} "スクリーンセーバー (poromeki.scr と曲)"
LangString SectionActivate ${LANG_ENGLISH} "Make it the current screen saver"
LangString SectionActivate ${LANG_JAPANESE} "現在のスクリーンセーバーにする"
LangString NeedAdmin ${LANG_ENGLISH} "Installing poromeki needs administrator rights."
LangString NeedAdmin ${LANG_JAPANESE} "ポロメキのインストールには管理者権限が必要です。"

; The system folder a 32-bit screen saver belongs in. The installer is a 32-bit program, to
; which Windows shows SysWOW64 under its own name.
!macro FindSystemFolder
  ${If} ${RunningX64}
    StrCpy $SystemFolder "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $SystemFolder "$WINDIR\System32"
  ${EndIf}
!macroend

!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "$(NeedAdmin)" /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Section "$(SectionSaver)" SecSaver
  SectionIn RO
  SetOverwrite on
  SetOutPath "$SystemFolder"
  File "/oname=poromeki.scr" "${SCR}"
  File "/oname=ポロメキ.mid" "${TUNE}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The installed-programs list. Installing again rewrites the same key: an upgrade in place.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(AppName) ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "$(Publisher)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SystemFolder\poromeki.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$SystemFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; EstimatedSize is in KiB: the three files, rounded up.
  ${GetSize} "$SystemFolder" "/M=poromeki.scr /S=0B /G=0" $0 $1 $2
  ${GetSize} "$SystemFolder" "/M=ポロメキ.mid /S=0B /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0B /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SectionActivate)" SecActivate
  GetFullPathName /SHORT $0 "$SystemFolder\poromeki.scr"
  ${If} $0 == ""
    StrCpy $0 "$SystemFolder\poromeki.scr"
  ${EndIf}
  ; Remember the values from before poromeki was the screen saver. When it already is (an
  ; upgrade), the values remembered then stay.
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ReadRegStr $2 HKCU "${SAVED_KEY}" "Saved"
  ${If} $2 != "1"
  ${OrIfNot} $1 == $0
    DeleteRegKey HKCU "${SAVED_KEY}"
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${SAVED_KEY}" "SCRNSAVE.EXE" $1
    ${EndIf}
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${SAVED_KEY}" "ScreenSaveActive" $1
    ${EndIf}
    WriteRegStr HKCU "${SAVED_KEY}" "Saved" "1"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tell the running session (SPIF_UPDATEINIFILE | SPIF_SENDCHANGE).
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i 3)'
SectionEnd

Function .onInit
  !insertmacro RequireAdmin
  !insertmacro FindSystemFolder
  SetShellVarContext all
  ; /NOACTIVATE: install without changing the current screen saver.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NOACTIVATE" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecActivate} 0
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro RequireAdmin
  ReadRegStr $SystemFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $SystemFolder == ""
    !insertmacro FindSystemFolder
  ${EndIf}
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  ; Give back the previous screen saver when poromeki is still the current one.
  GetFullPathName /SHORT $0 "$SystemFolder\poromeki.scr"
  ${If} $0 == ""
    StrCpy $0 "$SystemFolder\poromeki.scr"
  ${EndIf}
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $1 == $0
  ${OrIf} $1 == "$SystemFolder\poromeki.scr"
    ClearErrors
    ReadRegStr $2 HKCU "${SAVED_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $2
    ${EndIf}
    ClearErrors
    ReadRegStr $2 HKCU "${SAVED_KEY}" "ScreenSaveActive"
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $2
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${SAVED_KEY}"
  DeleteRegKey /ifempty HKCU "Software\poromeki"

  Delete "$SystemFolder\poromeki.scr"
  Delete "$SystemFolder\ポロメキ.mid"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

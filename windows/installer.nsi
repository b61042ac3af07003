; The Windows installer of Quillon, made on Linux by makensis from the
; Windows build (windows/CMakeLists.txt defines VERSION, EXE, ICON, SHIPPED
; and OUTFILE; SHIPPED names the generated list of the pages and music).
;
; It installs for the user who runs it, without asking for an administrator:
; the program and its shipped pages and music in
; %LOCALAPPDATA%\Programs\Quillon, a Start-menu shortcut that starts the game
; in the user's own folder %LOCALAPPDATA%\Quillon (which the game fills from
; the shipped files on its first start), and an entry in the list of
; installed programs. The uninstaller removes all of that and leaves the
; user's folder, which holds the child's pages.
;
; /S installs or uninstalls silently.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "${SHIPPED}"

!define PRODUCT "Quillon"
!define PUBLISHER "Brightleaf Toy Studio"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define PLAY_FOLDER "$LOCALAPPDATA\Quillon"
!define SHORTCUT "$SMPROGRAMS\Quillon.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillon"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "(c) 2019-2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs Quillon, the colouring book, for you alone: no administrator is needed.$\r$\n$\r$\nThe child's pages will be kept in ${PLAY_FOLDER}."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillon"
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Quillon will be removed. The child's pages stay in ${PLAY_FOLDER}."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Quillon needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; Started as the shortcut starts it: in the user's folder.
Function StartGame
  SetOutPath "${PLAY_FOLDER}"
  Exec '"$INSTDIR\quillon.exe"'
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=quillon.exe" "${EXE}"
  !insertmacro InstallShipped
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's start folder is the output folder when it is made.
  SetOutPath "${PLAY_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\quillon.exe" "" "$INSTDIR\quillon.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.quillon.example/"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillon.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; A running game holds its program: it must end first.
  ClearErrors
  Delete "$INSTDIR\quillon.exe"
  ${If} ${Errors}
    MessageBox MB_ICONEXCLAMATION "Quillon is still running. Close it, then remove it again." /SD IDOK
    Abort
  ${EndIf}
  Delete "${SHORTCUT}"
  !insertmacro RemoveShipped
  RMDir "$INSTDIR\shipped"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

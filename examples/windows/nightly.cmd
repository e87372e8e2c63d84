@echo off
rem Tarvendo's run for the Task Scheduler, at 00:05 and 12:05: the requests
rem of the half-day into PreScan.bat. Its screen goes to a log outside the
rem BBS home (a console that nobody sees would have nothing to show it on),
rem and its exit status becomes the task's last result.
rem
rem Usage: nightly.cmd [HOME [LOG]]
rem   HOME  the BBS home, with its final backslash (default C:\WC\)
rem   LOG   the log file, outside the home (default logs\tarvendo.log
rem         beside this file)
setlocal DisableDelayedExpansion

set "home=%~1"
if "%home%"=="" set "home=C:\WC\"
set "log=%~2"
if "%log%"=="" set "log=%~dp0logs\tarvendo.log"
for %%f in ("%log%") do if not exist "%%~dpf" mkdir "%%~dpf"

rem The programs beside this file, or in the folder above it (the release
rem zip keeps this file in examples\).
set "tools=%~dp0"
if not exist "%tools%tarvendo.exe" set "tools=%~dp0..\"

rem Quoted, so that no blank after the value slips into HOMEPATH.
set "HOMEPATH=%home%"
if "%WCNODEID%"=="" set "WCNODEID=1"

echo ---- %DATE% %TIME% tarvendo 1 in %home%>>"%log%"
"%tools%tarvendo.exe" 1 >>"%log%" 2>&1
set status=%ERRORLEVEL%
echo ---- exit status %status%>>"%log%"
exit /b %status%

// toolkit/system/KtTerminal.h
//
// Runs a shell command in a new terminal window ("konsole", else "rxvt", as
// found on PATH). The window shows the command's output, then
// "Command COMPLETE", and stays open until Enter is pressed. The terminal is
// started in the background from an argument vector: the command, the title
// and the name each reach it as one argument, whatever characters they hold,
// and the command text is run by a shell as the command the caller asked for.
// Failures go to KtGlobalStatus; the command itself is not watched.
#pragma once

// Starts `command` in a terminal window; `title` and `name` (each may be
// null) label the window. Adds "Unable to execute terminal program.  Supported
// terminals are konsole and rxvt." when neither terminal is found, and
// "Unable to execute command "<command>"." when the terminal cannot be
// started.
void KtRunInTerminal(const char* command, const char* title, const char* name);

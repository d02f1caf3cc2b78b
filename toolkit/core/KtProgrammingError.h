// toolkit/core/KtProgrammingError.h
//
// The one way the system stops on a programming error: a state that no file,
// command line or environment can produce, only a caller breaking a
// function's contract (an enumerator out of range, a search direction that
// does not exist). The message goes to standard error on a line of its own
// and the process aborts. Never use it for anything that outside input can
// reach: such input gets a message in the status and a false result.
#pragma once

[[noreturn]] void KtProgrammingError(const char* message);

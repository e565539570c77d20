// What both programs do first in main, before they open any file or the display.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that the program was started
// without (as by `2>&-`), so that no file or display connection the program opens later
// takes that number and gets its messages; then makes SIGINT, SIGTERM and SIGHUP remove
// the temporary file of a save in progress before they end the program.
void PrepareProcess();

// The input monitor and output test windows. Both keep the hand pendant off while they are open,
// and the output test gives every register back its value from the opening, however it closes.
// Threads: the main thread only.
#pragma once

void ShowInputWin();
void ShowOutputWin();

#pragma once
// varnel-inspect --menus: the lines of the menus' data readers.

// Opens the game from the disc and prints one line per reader of the menus'
// data; returns the exit code (2 when the game does not open).
int printMenusLines(const char* disc);

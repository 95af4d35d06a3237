// Text files held in memory in place of the disk's: a replay runs on the settings its
// record brought, so that the player's own zaderdata is never read, and a save made
// during the replay changes the copy and nothing of the player's. ReadTextFile and
// WriteTextFile, defined once for every backend (textfile_overlay.cpp), look here first.
#pragma once

#include <string>
#include <string_view>

// From now on the file `name` reads as `contents`, and a save of it replaces them.
void OverlayTextFile(std::string_view name, std::string_view contents);

// Every file back on the disk (or wherever the backend keeps it).
void ClearTextFileOverlay();

// The contents of `name` when it is held in memory.
bool ReadOverlaid(std::string_view name, std::string& contents);

// True when `name` is held in memory: its contents are now `contents`.
bool WriteOverlaid(std::string_view name, std::string_view contents);

// ReadTextFile notes what it read: a recorder keeps zaderdata as the game read it at
// start-up, wherever the backend keeps it (a disk, the browser).
void NoteTextFileRead(std::string_view name, std::string_view contents);

// The contents of the first read of `name` since the start; false before any.
bool FirstTextFileRead(std::string_view name, std::string& contents);

#pragma once

class WSCbase;

// Shows `text` in the toolkit's shared modal message box with one OK button, in the colour
// theme of the colour option, and returns when the user has closed it. At most one box is open
// at a time: a call made while a box is already open (from a timer tick inside the box's wait)
// shows nothing more and returns at once.
void expose_message(const char* text);

// True while expose_message waits for the user to close its box.
bool message_box_is_open();

// The get: asks the server for the project named in mainwindow_project_input, sending the
// revision of sovel_project (left out when the input names another project than the one stored
// by the last Connect and the revision is not 0), and applies a project reply. Runs at Connect,
// at every tick of update_timer, and right after each change request that reached the server.
// "Network error when exec." is shown when the server cannot be reached. A tick that comes
// while a message box is open sends nothing.
void update_timer_activate(WSCbase* object);

#pragma once
// The server window's event procedures, each in its own source file with its registration.

class WSCbase;

// Applies the server's colours to one widget.
void blue(WSCbase* widget);

// Initialise procedure of the main window: takes the storage directory and the port from the
// command line (a port there starts listening at once), colours every widget and seeds the random
// number generator from the clock.
void mainwindow_initialize(WSCbase* window);

// Select: lets the user choose the storage directory in a modal dialog; OK copies it into the
// storage field, Cancel leaves the field as it was.
void mainwindow_localstorage_select_button_activate(WSCbase* button);

// Connect: removes the temporary files that a killed server left in the storage folder, starts
// listening on the port of the port field (1 to 65535) and makes the controls insensitive. A text
// without a number above 0 does nothing; a port that cannot be listened on (one above 65535
// included) leaves the controls sensitive and says why in one line on standard error.
void connect_button_activate(WSCbase* button);

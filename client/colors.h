#pragma once

// The colour themes of the client: the value of mainwindow_color_option is the theme in force
// (0 "System", 1 "Pink"; any other value is no theme and changes nothing).

class WSCbase;

// Applies the theme in force to `widget` alone (nine colour properties). `widget` is not null.
void change_colors_of_a_widget(WSCbase* widget);

// Applies the theme in force to `root` and every descendant of it, dialogs and non-visual
// objects included.
void change_colors(WSCbase* root);

// Applies the theme in force to the main window and everything in it.
void change_colors();

// Value-change procedure of mainwindow_color_option: applies the chosen theme and stores it in
// the settings file.
void mainwindow_color_option_change(WSCbase* option);

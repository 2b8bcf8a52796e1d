#pragma once

// Routines shared by the procedures that choose the topic the viewer shows.

// Rebuilds mainwindow_bookmark_list and bookmark_list_private_cache from bookmark_list_cache,
// listing only the ids that sovel_project holds (the others stay bookmarked), leaves no row
// selected, and makes Add sensitive exactly when selected_topic is not bookmarked.
void update_bookmark_list();

// Writes selected_topic in decimal into mainwindow_jump_input, which runs
// mainwindow_jump_input_change before this returns: the viewer then shows selected_topic.
void update_jump_input();

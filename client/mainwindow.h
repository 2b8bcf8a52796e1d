#pragma once

// Widget globals of the client's main window and of the three editor dialogs, one per instance
// name, typed by the widget's toolkit class. Each is null until _create_win_mainwindow runs and
// then holds its widget for the rest of the run; the toolkit owns the widgets, the program never
// deletes one.

class WSCbase;
class WSCmainWindow;
class WSCdialog;
class WSCform;
class WSCtform;
class WSCsform;
class WSCindexForm;
class WSCvlabel;
class WSCvbtn;
class WSCvtoggle;
class WSCvifield;
class WSCvkslabel;
class WSCtextField;
class WSCoption;
class WSCcheckGroup;
class WSClist;
class WSCtreeList;
class WSCvtimer;
class WSCvcsocket;

// The main window and its direct children.
extern WSCmainWindow* mainwindow;
extern WSCindexForm* mainwindow_ribbon;
extern WSCsform* mainwindow_lower_form;
extern WSCdialog* proposition_editor;
extern WSCdialog* statement_editor;
extern WSCdialog* scheme_editor;

// Ribbon page "Connect".
extern WSCvlabel* maivlab_001;
extern WSCvifield* mainwindow_host_input;
extern WSCvlabel* maivlab_003;
extern WSCvifield* mainwindow_port_input;
extern WSCvlabel* maivlab_005;
extern WSCvifield* mainwindow_project_input;
extern WSCvlabel* maivlab_007;
extern WSCvifield* mainwindow_user_input;
extern WSCvbtn* mainwindow_connect_button;
extern WSCvbtn* mainwindow_disconnect_button;
extern WSCvcsocket* client_socket;
extern WSCvtimer* update_timer;

// Ribbon page "New topic".
extern WSCform* maiform_008;
extern WSCvlabel* maivlab_011;
extern WSCoption* mainwindow_newtopic_type_option;
extern WSCvlabel* maivlab_012;
extern WSCvifield* mainwindow_newtopic_name_input;
extern WSCvlabel* maivlab_013;
extern WSCvifield* mainwindow_newtopic_competition_input;
extern WSCvkslabel* mainwindow_newtopic_competition_preview;
extern WSCvbtn* mainwindow_newtopic_ok_button;
extern WSCvbtn* mainwindow_newtopic_cancel_button;
extern WSCvlabel* maivlab_000;
extern WSCoption* mainwindow_newtopic_temperture_option;

// Ribbon page "View".
extern WSCform* maiform_010;
extern WSCvlabel* maivlab_014;
extern WSCoption* mainwindow_color_option;
extern WSCcheckGroup* mainwindow_view_temperture_checkboxgroup;

// Left column: pages "Index", "Bookmark", "Jump".
extern WSCform* maiform_005;
extern WSCindexForm* maiinde_008;
extern WSCsform* maisfor_016;
extern WSClist* mainwindow_index_list;
extern WSClist* mainwindow_small_neighbor_list;
extern WSCvbtn* mainwindow_bookmark_add_button;
extern WSCvbtn* mainwindow_bookmark_remove_button;
extern WSClist* mainwindow_bookmark_list;
extern WSCvifield* mainwindow_jump_input;

// Middle column, the topic viewer: pages "Description", "Vote", "Neibourgh", "Discussion".
extern WSCform* maiform_006;
extern WSCindexForm* mainwindow_topic_viewer_index_form;
extern WSCtextField* mainwindow_description_textbox;
extern WSCvbtn* mainwindow_edit_button;
extern WSCoption* mainwindow_temperture_option;
extern WSCvifield* mainwindow_rename_input;
extern WSCvbtn* mainwindow_rename_button;
extern WSClist* mainwindow_neighbor_list;
extern WSCvbtn* mainwindow_neighbor_open_button;
extern WSCtextField* maitext_003;
extern WSCvbtn* maivbtn_004;

// Right column: pages "Time line" and "Note".
extern WSCform* maiform_007;
extern WSCindexForm* maiinde_001;
extern WSCform* maiform_004;
extern WSCvbtn* mainwindow_send_button;
extern WSCvbtn* mainwindow_refresh_button;
extern WSCtextField* mainwindow_project_note;

// The proposition editor's contents.
extern WSCvlabel* maivlab_002;
extern WSCvlabel* maivlab_004;
extern WSCvlabel* maivlab_006;
extern WSCvlabel* maivlab_008;
extern WSCoption* proposition_editor_type_option;
extern WSCoption* proposition_editor_temperture_option;
extern WSCvifield* proposition_editor_name_input;
extern WSCvifield* proposition_editor_competition_input;
extern WSCvkslabel* proposition_editor_competition_preview;
extern WSCsform* maisfor_015;
extern WSCform* maiform_016;
extern WSClist* proposition_editor_listbox;
extern WSCform* maiform_017;
extern WSCtextField* proposition_editor_preview;

// The statement editor's contents.
extern WSCsform* maisfor_001;
extern WSCform* maiform_002;
extern WSCsform* maisfor_017;
extern WSCtform* maitfor_018;
extern WSCform* maiform_021;
extern WSClist* statement_editor_assumption_list;
extern WSCvbtn* statement_editor_delete_button;
extern WSCvifield* statement_editor_assumption_input;
extern WSCvbtn* statement_editor_add_button;
extern WSCvkslabel* statement_editor_assumption_preview;
extern WSCvtoggle* statement_editor_not_toggle;
extern WSCtform* maitfor_019;
extern WSCform* maiform_022;
extern WSCtreeList* statement_editor_mode_tree;
extern WSCvifield* statement_editor_conclusion_input;
extern WSCvkslabel* statement_editor_conclusion_preview;
extern WSCform* maiform_003;
extern WSCtextField* statement_editor_preview;
extern WSCvlabel* maivlab_015;
extern WSCoption* statement_editor_temperture_option;

// The scheme editor's contents.
extern WSCsform* maisfor_012;
extern WSCform* maiform_013;
extern WSCvlabel* maivlab_016;
extern WSCoption* scheme_editor_temperture_option;
extern WSClist* scheme_editor_list;
extern WSCvbtn* scheme_editor_delete_button;
extern WSCvifield* scheme_editor_input;
extern WSCvbtn* scheme_editor_add_button;
extern WSCvkslabel* scheme_editor_proposition_preview;
extern WSCform* maiform_014;
extern WSCtextField* scheme_editor_description_preview;

// Builds the main window with every widget above, the client socket, the refresh timer and the
// three (hidden) editor dialogs, binds every event procedure by name, shows the main window and
// returns it. Run once, as a toolkit init handler, before the splash window is built.
WSCmainWindow* _create_win_mainwindow();

// Value-change procedure of mainwindow_ribbon: the page "Hide ribbon" shrinks the ribbon to its
// row of tabs (30 pixels) and moves the lower form up; any other page restores 150 pixels.
void mainwindow_ribbon_value_change(WSCbase* ribbon);

// Initialise procedure of mainwindow: reads the configuration file once, fills the host, port,
// project and user fields and the colour option from it, and applies the colour theme.
void mainwindow_initialize(WSCbase* object);

// Initialise procedure of statement_editor_mode_tree: fills the tree with its four mode
// categories (closed) and their values, fourteen rows in a fixed order.
void statement_editor_mode_tree_initialize(WSCbase* tree);

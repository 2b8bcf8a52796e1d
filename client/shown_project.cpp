/*
 * Tracks which server and project the topics on screen came from, and returns the screen to its
 * no-project state. request_address reads the target from the socket and the project field at call
 * time. shown_project_is_requested compares that field with sovel_project_source.
 * empty_shown_project resets the project, its source and the selection, then the lists with their
 * caches, the text fields, the editors' lists, previews and topic ids, and the controls that act
 * on a shown topic.
 */
#include "client/shown_project.h"

#include <initializer_list>

#include "client/browsing.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

ProjectAddress sovel_project_source;

ProjectAddress request_address() {
    ProjectAddress address;
    // Host and port are read from the socket each call, so the address follows its current
    // settings.
    address.host = client_socket->getProperty(WSNip).getText();
    address.port = client_socket->getProperty(WSNport);
    address.project_name = mainwindow_project_input->getString().str();
    return address;
}

bool shown_project_is_requested() {
    // Only the project name is compared, exactly as typed; host and port play no part here.
    return sovel_project.topics.empty() ||
           mainwindow_project_input->getString().str() == sovel_project_source.project_name;
}

void empty_shown_project() {
    sovel_project.clear();
    sovel_project.revision = 0;
    // An empty source has port 0, which marks that no project reply is held.
    sovel_project_source = {};
    selected_topic = 0;

    // Each list is emptied with its cache, so a later row position never indexes a stale cache
    // entry.
    mainwindow_index_list->delAll();
    index_list_cache.clear();
    mainwindow_small_neighbor_list->delAll();
    small_neighbor_list_cache.clear();
    mainwindow_neighbor_list->delAll();
    neighbor_list_cache.clear();
    update_bookmark_list();

    mainwindow_jump_input->setProperty(WSNlabelString, "");  // names no topic: changes nothing
    mainwindow_description_textbox->setProperty(WSNlabelString, "");
    // Setting the text runs the input's procedure, which counts it as typed.
    mainwindow_rename_input->setProperty(WSNlabelString, "");
    // Reset after the text is set, so the typed state caused by the line above does not stay.
    rename_input_protected = false;
    mainwindow_project_note->setProperty(WSNlabelString, "");
    // With the flag false, the next project reply may write the note field again.
    mainwindow_project_note_protect = false;

    // updateList after delAll redraws each list empty.
    for (WSClist* list :
         {proposition_editor_listbox, statement_editor_assumption_list, scheme_editor_list}) {
        list->delAll();
        list->updateList();
    }
    proposition_editor_list_cache.clear();
    for (WSCbase* preview : std::initializer_list<WSCbase*>{
             mainwindow_newtopic_competition_preview, proposition_editor_competition_preview,
             proposition_editor_preview, statement_editor_assumption_preview,
             statement_editor_conclusion_preview, statement_editor_preview,
             scheme_editor_proposition_preview, scheme_editor_description_preview}) {
        preview->setProperty(WSNlabelString, "");
    }
    proposition_editor_topic = 0;
    statement_editor_topic = 0;
    scheme_editor_topic = 0;

    // The rename input and the temperature option are made insensitive along with the buttons.
    for (WSCbase* button : std::initializer_list<WSCbase*>{
             mainwindow_edit_button, mainwindow_rename_input, mainwindow_rename_button,
             mainwindow_temperture_option, mainwindow_bookmark_add_button,
             mainwindow_bookmark_remove_button, mainwindow_neighbor_open_button,
             mainwindow_send_button, mainwindow_refresh_button, statement_editor_delete_button,
             scheme_editor_delete_button}) {
        button->setProperty(WSNdet, false);
    }
}

#pragma once

#include <memory>

class SovelProposition;

// Routines of the proposition editor (plans, factors and unions).

// The plan, factor or union that the editor's widgets describe, with `project` = &sovel_project,
// or null when they make no proposition: the name is empty, the competition input holds a number
// that does not fit an int (it names no topic), or it names no competition while a union needs
// one (a plan or factor may have none: a text without a leading number or a number below 1). A
// union's members are the ids of the selected rows of the list.
std::unique_ptr<SovelProposition> construct_proposition_from_proposition_editor();

// Refills proposition_editor_listbox and proposition_editor_list_cache together: for a union
// whose competition input names a competition, one row per child of that competition (its
// abstract), ascending; otherwise no rows. No row is selected afterwards.
void refresh_proposition_editor_list();

// Shows in proposition_editor_preview the description of the proposition that the editor
// describes, rendered with proposition_editor_topic as its id, or nothing when there is none.
void refresh_proposition_editor_preview();

#pragma once

// The new-topic panel on the ribbon page "New topic".

// The OK rule: makes mainwindow_newtopic_ok_button sensitive exactly when the panel describes a
// topic that OK can send. Competition (type value 1): the name holds at least one character.
// Plan (2) and Factor (3): the name holds at least one character, and the competition input is
// empty or begins with the id of a competition of sovel_project. Any other type: insensitive.
void enable_or_disable_mainwindow_newtopic_widgits();

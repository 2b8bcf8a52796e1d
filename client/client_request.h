#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sends one change request (note, replace, rename, temperature) the way every sender of the
// client does. `message_send` is emptied and filled with `code`, then `numbers` in order, then
// the texts of mainwindow_project_input and mainwindow_user_input as they are at this moment,
// then `*payload` when `payload` is not null. No reply is read (client_protocol := none).
//
// When the connection was made, the get runs at once (update_timer's activate procedure), so
// the change comes back before this returns, and the result is true. Otherwise "Network error
// when exec." is shown in the message box, no get follows, and the result is false.
//
// A request that would take ids of the shown project to another one (the project field, editable
// after Disconnect, names another project than the one on screen came from, and that one holds
// topics) is not sent: nothing is shown and the result is false.
bool send_change_request(int code, const std::vector<uint32_t>& numbers,
                         const std::string* payload);

// Sends `topic_text` as a replace request: under `edited_id` when it is 1 or more, else without an
// id, so that the server stores it under the smallest free id. Result as send_change_request.
bool send_topic_text(const std::string& topic_text, int edited_id);

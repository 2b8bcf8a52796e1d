#include "client/client_protocol.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/browsing.h"
#include "client/client_state.h"
#include "client/configuration.h"
#include "client/mainwindow.h"
#include "client/update_controller.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "toolkit/WS.h"

bool read_reply(WSCvcsocket* socket, std::vector<unsigned char>& reply) {
    reply.clear();
    unsigned char block[protocol_buffer_size];
    for (;;) {
        const long count = socket->read(block, protocol_buffer_size);
        if (socket->deadlinePassed())
            return false;
        bool holds_end = false;
        if (count > 0) {
            const auto bytes = static_cast<std::size_t>(count);
            if (reply.size() + bytes > max_reply_size)
                return false;
            reply.insert(reply.end(), block, block + bytes);
            holds_end = std::memchr(block, 0, bytes) != nullptr;
        }
        // The server pads its reply to whole blocks, so the block holding the message's end
        // closes the reading without waiting for the server to close the connection. A read
        // that ends short of it (a close, a reset, a silence) has cut the reply.
        if (holds_end)
            return true;
        if (count < protocol_buffer_size)
            return false;
    }
}

void ClientProtocolGet::operator()(WSCvcsocket* socket) {
    std::vector<unsigned char> reply;
    if (!read_reply(socket, reply)) {
        cut = true;
        return;
    }
    Message message;
    message.decode(reply);
    if (message.code != message_project || message.strings.empty())
        return;

    project->decode(message.strings.front());
    sovel_project_source = source;
    // The bookmarks shown are always those kept for the shown project, also when a get brings
    // another project (or a new file's hash) than the one Connect loaded them for.
    const auto kept = configuration.project_configurations.find(project->hash);
    if (kept != configuration.project_configurations.end()) {
        bookmark_list_cache = kept->second.bookmarks;
    } else {
        bookmark_list_cache.clear();
    }
    if (!mainwindow_project_note_protect) {
        mainwindow_project_note->setProperty(WSNlabelString, project->note);
    }
    send_protocol_processing = true;
    expose_index(project);
    send_protocol_processing = false;
    update_bookmark_list();
    refresh_topic_viewer();
}

void get_temperture_filter_values(bool& hot, bool& warm, bool& cold) {
    auto is_on = [](long item) {
        WSCvtoggle* toggle = mainwindow_view_temperture_checkboxgroup->getItem(item);
        return toggle != nullptr && toggle->getStatus() != 0;
    };
    hot = is_on(0);
    warm = is_on(1);
    cold = is_on(2);
}

bool passes_temperture_filter(const SovelTopic& topic, bool hot, bool warm, bool cold) {
    switch (topic.temperture_value) {
        case SovelTopic::hot:
            return hot;
        case SovelTopic::warm:
            return warm;
        case SovelTopic::cold:
            return cold;
    }
    return false;
}

void expose_index(SovelProject* project) {
    const long old_index_position = mainwindow_index_list->getSelectedPos();
    const long old_small_position = mainwindow_small_neighbor_list->getSelectedPos();
    bool hot = false, warm = false, cold = false;
    get_temperture_filter_values(hot, warm, cold);

    mainwindow_index_list->delAll();
    index_list_cache.clear();
    for (const auto& [id, topic] : project->topics) {
        if (!passes_temperture_filter(*topic, hot, warm, cold))
            continue;
        mainwindow_index_list->addItem(topic->abstract(id), -1);
        index_list_cache.push_back(id);
    }

    // Reselection goes by position, not by topic: the procedures run for whatever
    // topic now occupies the remembered row.
    const long index_rows = mainwindow_index_list->getNum();
    if (old_index_position >= 0 && index_rows > 0) {
        mainwindow_index_list->setSelectPos(std::min(old_index_position, index_rows - 1), 1);
    }
    mainwindow_index_list->updateList();

    const long small_rows = mainwindow_small_neighbor_list->getNum();
    if (old_small_position >= 0 && small_rows > 0) {
        mainwindow_small_neighbor_list->setSelectPos(std::min(old_small_position, small_rows - 1),
                                                     1);
    }
    mainwindow_small_neighbor_list->updateList();
}

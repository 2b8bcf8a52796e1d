#include <cassert>
#include <memory>
#include <string>

#include "client/client_request.h"
#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/typed_id.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"
#include "toolkit/WS.h"

// Sends the competition, plan or factor that the panel describes as a new topic: a replace
// request without an id, so that the server stores it under the smallest free id.
void mainwindow_newtopic_ok_button_activate(WSCbase* button) {
    const long type = mainwindow_newtopic_type_option->getValue();
    const long temperature = mainwindow_newtopic_temperture_option->getValue();
    const std::string name = mainwindow_newtopic_name_input->getString().str();
    int competition = 0;
    if (!read_typed_id_or_zero(mainwindow_newtopic_competition_input->getString().str(),
                               competition)) {
        return;  // a number that does not fit names no competition; the OK rule refuses it too
    }

    std::unique_ptr<SovelTopic> topic;
    if (type == 2 || type == 3) {
        std::unique_ptr<SovelProposition> proposition;
        if (type == 2) {
            proposition = std::make_unique<SovelPlan>();
        } else {
            proposition = std::make_unique<SovelFactor>();
        }
        proposition->name = name;
        proposition->competition = competition;
        topic = std::move(proposition);
    } else if (type == 1) {
        auto created = std::make_unique<SovelCompetition>();
        created->name = name;
        topic = std::move(created);
    }
    // The OK rule keeps the button insensitive for every other type.
    assert(topic != nullptr);
    if (topic == nullptr) {
        return;
    }
    topic->project = &sovel_project;
    topic->temperture_value = static_cast<SovelTopic::temperture>(temperature);
    const std::string text = topic->encode();
    topic.reset();

    if (!send_topic_text(text, 0)) {
        return;  // OK stays sensitive and the panel keeps its texts, so the user may retry.
    }
    button->setProperty(WSNdet, false);
}

static WSCfunctionRegister op("mainwindow_newtopic_ok_button_activate",
                              mainwindow_newtopic_ok_button_activate);

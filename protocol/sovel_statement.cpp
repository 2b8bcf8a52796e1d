#include <algorithm>
#include <cstddef>

#include "protocol/sovel_project.h"
#include "protocol/text_codec.h"
#include "protocol/topic_text.h"

namespace {

// The statements already shown on one chain of conclusions: at most statement_chain_depth.
class StatementChain {
  public:
    // Adds `statement`; false when it is already on the chain or the chain is full.
    bool add(const SovelStatement* statement) {
        if (size_ == statement_chain_depth ||
            std::find(chain_, chain_ + size_, statement) != chain_ + size_) {
            return false;
        }
        chain_[size_++] = statement;
        return true;
    }

  private:
    const SovelStatement* chain_[statement_chain_depth] = {};
    std::size_t size_ = 0;
};

void append_mode(std::string& out, const SovelStatement& statement) {
    out.append(statement.mode_category);
    out.append(": ");
    out.append(statement.mode);
}

}  // namespace

std::string SovelStatement::encode() const {
    return topic_text(*this);
}

void SovelStatement::decode(const std::string& source, uint32_t& position) {
    decode_topic_text(source, position, *this);
}

bool SovelStatement::valid() const {
    for (const SovelAssumption& assumption : assumptions) {
        if (!assumption.valid(project)) {
            return false;
        }
    }
    return lookup_proposition(project, conclusion) != nullptr && !mode_category.empty() &&
           !mode.empty();
}

std::set<int> SovelStatement::related_propositions() const {
    std::set<int> related;
    for (const SovelAssumption& assumption : assumptions) {
        related.insert(related.end(), assumption.proposition);
    }
    related.insert(conclusion);
    return related;
}

std::set<int> SovelStatement::small_neighbor(int) const {
    return related_propositions();
}

std::string SovelStatement::abstract(int id) const {
    std::string text;
    StatementChain chain;
    const SovelStatement* statement = this;
    chain.add(statement);
    // A conclusion that is itself a statement continues the abstract with that statement's
    // abstract; the loop follows the chain so that its length costs no stack.
    while (true) {
        text.push_back('#');
        sovel_text::append_signed(text, id);
        text.append(" Statement ");
        text.append(statement->format_temperture());
        text.append(" [");
        append_mode(text, *statement);
        text.append("] ");
        id = statement->conclusion;
        const SovelTopic* concluded = lookup_topic(statement->project, id);
        if (concluded == nullptr) {
            return text;
        }
        auto next = dynamic_cast<const SovelStatement*>(concluded);
        if (next == nullptr) {
            text.append(concluded->abstract(id));
            return text;
        }
        if (!chain.add(next)) {
            // The chain meets itself or runs deeper than any valid project goes: the statement
            // is named by its id alone, so an abstract stays short whatever the chain.
            text.push_back('#');
            sovel_text::append_signed(text, id);
            return text;
        }
        statement = next;
    }
}

std::string SovelStatement::description(int id) const {
    std::string text;
    text.push_back('#');
    sovel_text::append_signed(text, id);
    text.append(" Statement ");
    text.append(format_temperture());
    text.push_back('\n');
    for (const SovelAssumption& assumption : assumptions) {
        if (const SovelTopic* topic = lookup_topic(project, assumption.proposition)) {
            text.append(assumption.positive ? "    if " : "    if not ");
            text.append(topic->abstract(assumption.proposition));
            text.push_back('\n');
        }
    }
    text.append("    ");
    append_mode(text, *this);
    text.push_back('\n');
    if (const SovelTopic* concluded = lookup_topic(project, conclusion)) {
        text.append("    ");
        text.append(concluded->abstract(conclusion));
        text.push_back('\n');
    }
    text.append("end statement\n");
    return text;
}

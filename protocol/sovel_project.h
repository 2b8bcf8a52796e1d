#pragma once
// The project (one discussion) and its topics that are not propositions.
//
// A project owns its topics in `topics`, keyed by id (ids of stored topics are 1 or more; 0 stands
// for none). A topic never stores its own id: operations that need it take it as `id`. Every topic
// points to the project whose `topics` its ids refer to; whoever builds a topic sets `project`.
// The text forms are described in protocol/FORMAT.md.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "protocol/tracked_field.h"

class SovelProject;
class TopicReferences;

// Number and name routines of the project text, shared with the client's settings file.
class SovelCode {
  public:
    // The decimal digits of `value` followed by ".".
    static std::string encode_number(uint32_t value);

    // Reads the digits at `position` and steps over them and over the one byte after them,
    // whatever it is (none at the end). No digits read as 0; a value above 4294967295 reads as
    // 4294967295.
    static uint32_t decode_number(const std::string& source, uint32_t& position);

    // Reads the bytes up to the next line feed (or the end); `position` is left after the line
    // feed.
    static std::string decode_name(const std::string& source, uint32_t& position);
};

// Root of every topic. Topics are not copied and are destroyed through this class.
class SovelTopic {
  public:
    enum temperture : int32_t { hot = 0, warm = 1, cold = 2 };
    // The codes that get_type returns, one per concrete class.
    enum type_code : int {
        type_plan = 0,
        type_factor = 1,
        type_union = 2,
        type_competition = 3,
        type_statement = 4,
        type_scheme = 5,
    };

    temperture temperture_value = hot;
    SovelProject* project = nullptr;  // not owned

    SovelTopic() = default;
    SovelTopic(const SovelTopic&) = delete;
    SovelTopic& operator=(const SovelTopic&) = delete;
    // Tells `project`, when set, that the topic is gone (a stored topic is destroyed when it is
    // replaced or removed), so that references built from it are built anew. A topic must not
    // outlive the project it points to.
    virtual ~SovelTopic();

    // The topic text: type letter, temperature letter and the fields of the class.
    virtual std::string encode() const = 0;
    // Reads the topic text that follows the type letter; `position` is left after it.
    virtual void decode(const std::string& source, uint32_t& position) = 0;
    // The class's type_code: Plan 0, Factor 1, Union 2, Competition 3, Statement 4, Scheme 5.
    virtual int get_type() const = 0;
    // One line without a line feed, beginning with "#" and `id`.
    virtual std::string abstract(int id) const = 0;
    // One or more lines; inner lines are indented.
    virtual std::string description(int id) const = 0;
    // "Plan", "Factor", "Union", "Competition", "Statement" or "Scheme".
    virtual std::string format_type() const = 0;
    virtual bool has_a_name() const { return false; }
    virtual bool is_a_proposition() const { return false; }
    // Whether the topic is consistent with its project.
    virtual bool valid() const = 0;
    // The ids of the topics that this topic refers to, ascending.
    virtual std::set<int> small_neighbor(int id) const = 0;
    // small_neighbor(id), and for a proposition also the topics that refer to `id`.
    virtual std::set<int> neighbor(int id) const { return small_neighbor(id); }

    // 'H' for hot, 'W' for warm, 'C' for any other value.
    static char encode_temperture(temperture value);
    // 'H' hot, 'W' warm, any other byte and the end cold; `position` advances by one in every case.
    static temperture decode_temperture(const std::string& source, uint32_t& position);
    // Reads one topic text: its type letter picks the class ('C', 'F', 'P', 'S', 'U', 'X'). Returns
    // the new topic, with `project` set, owned by the caller; null for another letter or at the
    // end (the letter stays consumed). Bytes after the topic are not looked at.
    static std::unique_ptr<SovelTopic> decode_topic(const std::string& source, uint32_t& position,
                                                    SovelProject* project);

    // The id in decimal ("%d"; a negative id shows its minus sign).
    static std::string format_id(int id);
    // "Hot", "Warm" or "Cold"; any other value shows as "Cold", as the text writer stores it.
    std::string format_temperture() const;
};

// A topic with a name. Valid when the name is not empty.
class SovelNamedTopic : public SovelTopic {
  public:
    std::string name;  // holds no line feed

    bool has_a_name() const override { return true; }
    bool valid() const override;
};

class SovelCompetition : public SovelNamedTopic {
  public:
    std::string encode() const override;
    void decode(const std::string& source, uint32_t& position) override;
    int get_type() const override { return type_competition; }
    std::string abstract(int id) const override;
    std::string description(int id) const override;
    std::string format_type() const override { return "Competition"; }
    // The children: get_children(id).
    std::set<int> small_neighbor(int id) const override;

    // Keys of the project's propositions whose `competition` is `id`, ascending.
    std::set<int> get_children(int id) const;
};

// One assumption of a statement: "if" (positive) or "if not" a proposition. Ordered by
// proposition id, then the "if not" form first.
struct SovelAssumption {
    int proposition = 0;
    bool positive = false;

    // Whether `project` holds a proposition under `proposition`.
    bool valid(const SovelProject* project) const;

    friend bool operator<(const SovelAssumption& a, const SovelAssumption& b) {
        return a.proposition < b.proposition ||
               (a.proposition == b.proposition && !a.positive && b.positive);
    }
    friend bool operator==(const SovelAssumption& a, const SovelAssumption& b) = default;
};

// The most statements that one abstract shows in full down a chain of conclusions (a statement
// concluding a statement). A valid statement concludes a proposition, so a valid project shows one;
// only a conclusion replaced by a statement later makes a chain.
inline constexpr std::size_t statement_chain_depth = 8;

class SovelStatement : public SovelTopic {
  public:
    TrackedSet<SovelAssumption> assumptions{this};
    TrackedId conclusion{this};
    std::string mode_category;  // holds no line feed
    std::string mode;           // holds no line feed

    std::string encode() const override;
    void decode(const std::string& source, uint32_t& position) override;
    int get_type() const override { return type_statement; }
    // A statement whose chain of conclusions leads back to a statement already on the chain, or
    // past statement_chain_depth statements, shows the next statement as "#" and its id alone,
    // so the abstract stays short whatever the chain.
    std::string abstract(int id) const override;
    std::string description(int id) const override;
    std::string format_type() const override { return "Statement"; }
    // Every assumption is valid, the conclusion is a proposition, and both mode texts are set.
    bool valid() const override;
    // related_propositions(), whether or not they exist.
    std::set<int> small_neighbor(int id) const override;

    // The proposition of every assumption, and the conclusion.
    std::set<int> related_propositions() const;
};

class SovelScheme : public SovelTopic {
  public:
    TrackedSet<int> propositions{this};

    std::string encode() const override;
    void decode(const std::string& source, uint32_t& position) override;
    int get_type() const override { return type_scheme; }
    std::string abstract(int id) const override;
    std::string description(int id) const override;
    std::string format_type() const override { return "Scheme"; }
    // Every id names a proposition of the project.
    bool valid() const override;
    // A copy of `propositions`.
    std::set<int> small_neighbor(int id) const override;
};

// One discussion: revision, hash, note and the topics it owns. Not copied or moved, since its
// topics point to it.
class SovelProject {
  public:
    uint32_t revision = 0;
    uint32_t hash;  // drawn with rand() on creation
    std::string note;
    std::map<int, std::unique_ptr<SovelTopic>> topics;  // never holds a null pointer

    SovelProject();
    SovelProject(const SovelProject&) = delete;
    SovelProject& operator=(const SovelProject&) = delete;
    ~SovelProject();

    // Empties the note and destroys every topic; revision and hash stay.
    void clear();

    // Which topics refer to which, answered from an index of the topics' references (the first
    // two look-ups after a change walk the topics instead). The index is built at the next
    // look-up after its version moved; the version moves with every change
    // that can change an answer: a decode, a stored topic destroyed, a referring field of a
    // stored topic changed (those fields tell their topic's project), and references_changed().
    // Each look-up also checks that the topics it answers with are still held under their ids,
    // so a topic added or topics exchanged directly in `topics` are seen too.
    //
    // Adds to `out` the keys of the propositions whose `competition` is `id`.
    void add_children(int id, std::set<int>& out) const;
    // Adds to `out` the keys of the unions whose `members`, statements whose related propositions
    // and schemes whose `propositions` hold `id`.
    void add_referrers(int id, std::set<int>& out) const;
    // Moves the version: the index is built anew at the next look-up.
    void references_changed() const { ++references_version_; }
    // The version of the references: it moves with every change of the topics' references.
    uint64_t references_version() const { return references_version_; }
    // Called by a topic's destructor and by a referring field of a topic after a change: moves
    // the version when the index was built from `topic`. A topic that the index does not hold (a
    // preview built for display) changes nothing.
    void topic_changed(const SovelTopic* topic) const;

    // The project text: revision line, hash line, note block, then "#" id and the topic text for
    // every topic in ascending id order. Texts the format cannot carry are written so that the
    // text still reads back field by field: a line feed in a name or mode text is written as a
    // blank, and the note is written with runs of line feeds cut to two and without trailing
    // line feeds.
    std::string encode() const;
    // Clears the project, then reads a project text. Never fails: reading stops at the first
    // entry that does not begin with "#" and keeps what was read. A topic held under an id that
    // the text holds again, of exactly the class read there, is read into in place instead of
    // being destroyed and created anew (pointers to it stay valid); the result is the same.
    // Returns whether the whole text was read: true when reading went on to the text's end
    // without passing over an entry of an unknown type letter. A project read from a text that
    // was not read whole must not be written back in its place: the part not read would be lost.
    bool decode(const std::string& source);

    std::string encode_revision() const;
    std::string encode_hash() const;
    std::string encode_note() const;
    // At the end of `source` these keep the field's value; otherwise they read the number and
    // step over one more byte (the line feed).
    void decode_revision(const std::string& source, uint32_t& position);
    void decode_hash(const std::string& source, uint32_t& position);
    // Reads the note up to three line feeds in a row, which are consumed.
    void decode_note(const std::string& source, uint32_t& position);

  private:
    // The index, built at references_built_; current while that equals references_version_.
    const TopicReferences& references() const;
    // relation is a TopicReferences::Relation.
    void look_up(int relation, int id, std::set<int>& out) const;
    static constexpr int walked_look_ups_before_building = 2;

    mutable std::unique_ptr<TopicReferences> references_;
    mutable uint64_t references_version_ = 1;
    mutable uint64_t references_built_ = 0;
    // Look-ups answered by walking the topics since the version became walked_version_.
    mutable uint64_t walked_version_ = 0;
    mutable int walked_look_ups_ = 0;
};

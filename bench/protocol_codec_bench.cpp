// Speed of the project text and of the renderings on projects of 1k, 10k and 100k mixed topics:
// SovelProject::encode and decode (MB/s and time per topic; decode into the same project as the
// client does, and into a new project as the server does), every abstract of a project (what the
// client's index does on each refresh), and the message frame of a project reply. The
// projects are read from their text before they are written or rendered, as both programs hold
// them. Also every abstract and description of a project whose statements make one long chain of
// conclusions.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "protocol/sovel_proposition.h"

namespace {

const char* const subjects[] = {"bridge",      "ferry",     "budget",         "rain",
                                "tax",         "school",    "harbour",        "road",
                                "library",     "market",    "river crossing", "bus line",
                                "night train", "city hall", "water supply",   "bike lanes",
                                "parking",     "festival",  "museum",         "power plant"};
const char* const verbs[] = {"Build a",    "Close the", "Raise the", "Repair the", "Move the",
                             "Extend the", "Fund the",  "Study the", "Sell the",   "Open a"};
const char* const modes[][2] = {{"Possibility", "Possible"},
                                {"Pole", "Yes"},
                                {"Tense", "Future"},
                                {"Consistency", "Consistent"}};

std::string topic_name(std::mt19937& random) {
    std::string name = verbs[random() % std::size(verbs)];
    name += ' ';
    name += subjects[random() % std::size(subjects)];
    if (random() % 3 == 0) {
        name += " before ";
        name += std::to_string(2025 + random() % 10);
    }
    return name;
}

SovelTopic::temperture random_temperture(std::mt19937& random) {
    return static_cast<SovelTopic::temperture>(random() % 3);
}

// A project of `count` topics of every kind, with references between them as users make them.
void fill_project(SovelProject& project, int count) {
    std::mt19937 random(static_cast<uint32_t>(count));
    project.revision = static_cast<uint32_t>(count / 3);
    project.note = "Planning round for the district\nopen questions below\n\nbe kind";
    std::vector<int> competitions;
    std::vector<int> propositions;
    auto pick = [&](const std::vector<int>& ids) { return ids[random() % ids.size()]; };
    for (int id = 1; id <= count; ++id) {
        unsigned kind = id == 1 ? 0 : random() % 100;
        std::unique_ptr<SovelTopic> topic;
        if (kind < 5) {
            auto competition = std::make_unique<SovelCompetition>();
            competition->name = topic_name(random);
            competitions.push_back(id);
            topic = std::move(competition);
        } else if (kind < 55 || propositions.size() < 4) {
            std::unique_ptr<SovelAtomicProposition> atomic;
            if (kind % 2 == 0) {
                atomic = std::make_unique<SovelPlan>();
            } else {
                atomic = std::make_unique<SovelFactor>();
            }
            atomic->name = topic_name(random);
            atomic->competition = random() % 4 == 0 ? 0 : pick(competitions);
            propositions.push_back(id);
            topic = std::move(atomic);
        } else if (kind < 65) {
            auto topic_union = std::make_unique<SovelUnion>();
            topic_union->name = topic_name(random);
            topic_union->competition = pick(competitions);
            for (unsigned i = 2 + random() % 3; i > 0; --i) {
                topic_union->members.insert(pick(propositions));
            }
            propositions.push_back(id);
            topic = std::move(topic_union);
        } else if (kind < 88) {
            auto statement = std::make_unique<SovelStatement>();
            const auto& mode = modes[random() % std::size(modes)];
            statement->mode_category = mode[0];
            statement->mode = mode[1];
            statement->conclusion = pick(propositions);
            for (unsigned i = 1 + random() % 3; i > 0; --i) {
                statement->assumptions.insert({pick(propositions), random() % 3 != 0});
            }
            topic = std::move(statement);
        } else {
            auto scheme = std::make_unique<SovelScheme>();
            for (unsigned i = 2 + random() % 5; i > 0; --i) {
                scheme->propositions.insert(pick(propositions));
            }
            topic = std::move(scheme);
        }
        topic->project = &project;
        topic->temperture_value = random_temperture(random);
        project.topics.emplace_hint(project.topics.end(), id, std::move(topic));
    }
}

// The project as both programs hold it: read from its text, so that its topics lie in memory
// in the order in which the reader built them.
void read_project(SovelProject& project, int count) {
    std::string text;
    {
        SovelProject source;
        fill_project(source, count);
        text = source.encode();
    }
    project.decode(text);
}

void report(benchmark::State& state, int count, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // The inverted rate of topics: seconds per topic, shown with its SI prefix (ns).
    state.counters["per_topic"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["text_bytes"] = static_cast<double>(bytes);
}

void BM_ProjectEncode(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    SovelProject project;
    read_project(project, count);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = project.encode();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, count, bytes);
}

void BM_ProjectDecode(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    std::string text;
    {
        SovelProject source;
        fill_project(source, count);
        text = source.encode();
    }
    // The client reads every reply into the same project, as here; the earlier topics are
    // destroyed within the timed reading.
    SovelProject project;
    for (auto _ : state) {
        project.decode(text);
        benchmark::DoNotOptimize(project.topics.size());
    }
    if (project.topics.size() != static_cast<size_t>(count)) {
        state.SkipWithError("decoded project lost topics");
    }
    report(state, count, text.size());
}

// The server reads every request's project into a new SovelProject; destroying it afterwards is
// not timed here.
void BM_ProjectDecodeNew(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    std::string text;
    {
        SovelProject source;
        fill_project(source, count);
        text = source.encode();
    }
    for (auto _ : state) {
        auto project = std::make_unique<SovelProject>();
        project->decode(text);
        benchmark::DoNotOptimize(project->topics.size());
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    report(state, count, text.size());
}

// As the server does it: each request reads the project file into a new string and then reads
// that string into a new project. The string is made outside the timed part; making it also
// leaves the allocator as a request finds it (a large block has just been taken).
void BM_ProjectDecodeNewAfterRead(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    std::string text;
    {
        SovelProject source;
        fill_project(source, count);
        text = source.encode();
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::string file_text = text;
        auto project = std::make_unique<SovelProject>();
        state.ResumeTiming();
        project->decode(file_text);
        benchmark::DoNotOptimize(project->topics.size());
        state.PauseTiming();
        project.reset();
        file_text = std::string();
        state.ResumeTiming();
    }
    report(state, count, text.size());
}

void BM_RenderAllAbstracts(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    SovelProject project;
    read_project(project, count);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& [id, topic] : project.topics) {
            std::string abstract = topic->abstract(id);
            bytes += abstract.size();
            benchmark::DoNotOptimize(abstract.data());
        }
    }
    report(state, count, bytes);
}

// Every abstract and description of a project whose `count` statements conclude each other in one
// chain (the last one concludes a plan), as replaces can leave it; "text_bytes" is the size of all
// those texts together.
void BM_RenderStatementChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SovelProject project;
    std::string text = "1.\n2.\nChained\n\n\n#1.CHBudget\n#2.PH1.Build a bridge\n";
    for (int id = 3; id < 3 + count; ++id) {
        text += "#" + std::to_string(id) + ".SHPossibility\nPossible\n" +
                std::to_string(id + 1 < 3 + count ? id + 1 : 2) + ".1.2.\n";
    }
    project.decode(text);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& [id, topic] : project.topics) {
            std::string abstract = topic->abstract(id);
            std::string description = topic->description(id);
            bytes += abstract.size() + description.size();
            benchmark::DoNotOptimize(abstract.data());
            benchmark::DoNotOptimize(description.data());
        }
    }
    report(state, count, bytes);
}

void BM_ReplyFrameEncode(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    SovelProject project;
    read_project(project, count);
    Message reply;
    reply.code = message_project;
    reply.strings.push_back(project.encode());
    std::vector<unsigned char> frame;
    for (auto _ : state) {
        reply.encode(frame);
        benchmark::DoNotOptimize(frame.data());
    }
    report(state, count, frame.size());
}

void BM_ReplyFrameDecode(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    SovelProject project;
    read_project(project, count);
    Message reply;
    reply.code = message_project;
    reply.strings.push_back(project.encode());
    std::vector<unsigned char> frame;
    reply.encode(frame);
    Message read;
    for (auto _ : state) {
        read.decode(frame);
        benchmark::DoNotOptimize(read.strings.data());
    }
    report(state, count, frame.size());
}

void topic_counts(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ProjectEncode)->Apply(topic_counts);
BENCHMARK(BM_ProjectDecode)->Apply(topic_counts);
BENCHMARK(BM_ProjectDecodeNew)->Apply(topic_counts);
BENCHMARK(BM_ProjectDecodeNewAfterRead)->Apply(topic_counts);
BENCHMARK(BM_RenderAllAbstracts)->Apply(topic_counts);
BENCHMARK(BM_RenderStatementChain)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(53540)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyFrameEncode)->Apply(topic_counts);
BENCHMARK(BM_ReplyFrameDecode)->Apply(topic_counts);

}  // namespace

BENCHMARK_MAIN();

// The client with large projects, driven through its own procedures against a real sovel_server on
// loopback, offscreen, beside a bare QListWidget refilled with the same rows in the same run.
//
// For projects of 1 000, 10 000 and 50 000 topics of a realistic mix (6% competitions, 34% plans,
// 28% factors, 10% unions, 16% statements, 6% schemes; 85% Hot or Warm) it reports, as medians
// over the repetitions:
//   connect   Connect pressed -> the index filled and painted, from a client holding no project
//   freeze    the longest stretch without a tick of a 1 ms timer on the GUI thread during connect
//   refresh   a refresh that brings one changed topic while an index row is selected -> painted
//   choose    choosing a competition in the index (small neighbour list, viewer) -> painted
//   bare      clear() and one addItem per row of a QListWidget with uniform row sizes -> painted
// and the ratios that the targets are set on.
//
// usage: client_index_bench [REPETITIONS]   (QT_QPA_PLATFORM defaults to offscreen; under a real X
// server, for example: QT_QPA_PLATFORM=xcb xvfb-run -a client_index_bench)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include "client/client_state.h"
#include "client/mainwindow.h"
#include "client/shown_project.h"
#include "client/typed_id.h"
#include "protocol/protocol.h"
#include "protocol/sovel_project.h"
#include "tests/support/support.h"
#include "toolkit/WS.h"
#include "toolkit/peers.h"
#include "toolkit/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One topic in 50: 3 competitions, 17 plans, 14 factors, 5 unions, 8 statements, 3 schemes; three
// topics in 20 are Cold. Propositions stand under the latest competition, the others refer to
// earlier propositions.
std::string project_text(int count) {
    static const char kinds[50] = {'C', 'P', 'F', 'P', 'F', 'U', 'S', 'P', 'F', 'X', 'P', 'F', 'P',
                                   'S', 'F', 'P', 'U', 'F', 'P', 'S', 'C', 'P', 'F', 'P', 'F', 'S',
                                   'P', 'U', 'F', 'P', 'X', 'P', 'F', 'S', 'P', 'F', 'U', 'P', 'S',
                                   'F', 'C', 'P', 'F', 'S', 'P', 'U', 'F', 'X', 'P', 'S'};
    std::string text = "1.\n7.\nA project for the benchmark\n\n\n";
    int competition = 0;
    std::vector<int> propositions;
    auto earlier = [&](int step) {
        return propositions.empty()
                   ? 0
                   : propositions[(propositions.size() * 7 + step * 13) % propositions.size()];
    };
    for (int id = 1; id <= count; ++id) {
        const char kind = kinds[(id - 1) % 50];
        const char temperture = id % 20 < 3 ? 'C' : (id % 2 != 0 ? 'H' : 'W');
        const std::string key = "#" + std::to_string(id) + ".";
        switch (kind) {
            case 'C':
                competition = id;
                text += key + "C" + temperture + "Which way to cross the river, question " +
                        std::to_string(id) + "\n";
                break;
            case 'P':
            case 'F':
                text += key + kind + temperture + std::to_string(competition) + "." +
                        (kind == 'P' ? "Build a bridge of stone and wood, plan "
                                     : "Spring floods come early, factor ") +
                        std::to_string(id) + "\n";
                propositions.push_back(id);
                break;
            case 'U':
                text += key + "U" + temperture + std::to_string(competition) + "." +
                        std::to_string(std::min(earlier(1), earlier(2))) + "." +
                        std::to_string(std::max(earlier(1), earlier(2))) + ".:Both together " +
                        std::to_string(id) + "\n";
                propositions.push_back(id);
                break;
            case 'S':
                text += key + "S" + temperture + "Possibility\nPossible\n" +
                        std::to_string(earlier(3)) + ".1." + std::to_string(earlier(4)) + ".0." +
                        std::to_string(earlier(5)) + ".\n";
                break;
            default: {
                std::vector<int> ids = {earlier(6), earlier(7), earlier(8)};
                std::sort(ids.begin(), ids.end());
                ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                text += key + "X" + temperture;
                for (int proposition : ids)
                    text += std::to_string(proposition) + ".";
                text += "\n";
                break;
            }
        }
    }
    return text;
}

// The longest time between two ticks of a 1 ms timer on the GUI thread while it runs.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop() {
        tick();
        timer_.stop();
        return longest_;
    }

  private:
    void tick() {
        const auto now = Clock::now();
        longest_ =
            std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

QWidget* widget_of(WSCbase* object) {
    return wsi::widget_of<QWidget>(object);
}

// Lets the event loop show what the procedures did, and paints the index at once.
void show_index() {
    wstest::process_events();
    if (auto* view = dynamic_cast<QAbstractScrollArea*>(widget_of(mainwindow_index_list)))
        view->viewport()->repaint();
}

// One request as another user sends it.
void send_request(int port, int code, std::vector<uint32_t> numbers,
                  std::vector<std::string> strings) {
    Message message;
    message.code = code;
    message.numbers = std::move(numbers);
    message.strings = std::move(strings);
    std::vector<unsigned char> bytes;
    message.encode(bytes);
    support::exchange(port, bytes);
}

struct Figures {
    std::vector<double> connect, freeze, refresh, refresh_freeze, choose, bare;
};

// The client as it starts: no project, empty lists, not connected.
void forget_project() {
    if (mainwindow_disconnect_button->getProperty(WSNdet))
        wstest::click(mainwindow_disconnect_button);
    empty_shown_project();
    wstest::process_events();
}

void run_size(int port, const std::string& project, int repetitions, Figures& figures) {
    Heartbeat heartbeat;
    for (int round = 0; round < repetitions; ++round) {
        forget_project();
        mainwindow_project_input->setProperty(WSNlabelString, WSCvariant(project));
        mainwindow_port_input->setProperty(WSNlabelString, WSCvariant(std::to_string(port)));
        heartbeat.start();
        auto start = Clock::now();
        wstest::click(mainwindow_connect_button);
        show_index();
        figures.connect.push_back(milliseconds_since(start));
        figures.freeze.push_back(heartbeat.stop());
        update_timer->setProperty(WSNrunning, WSCvariant(false));

        // Competitions listed in the index, chosen in turn.
        std::vector<long> competition_rows;
        for (std::size_t row = 0; row < index_list_cache.size(); ++row) {
            if (names_a_competition(sovel_project, index_list_cache[row]))
                competition_rows.push_back(static_cast<long>(row));
        }
        for (std::size_t choice = 0; choice < 9 && !competition_rows.empty(); ++choice) {
            const long row = competition_rows[(choice * 7919 + static_cast<std::size_t>(round)) %
                                              competition_rows.size()];
            start = Clock::now();
            wstest::click_row(mainwindow_index_list, static_cast<int>(row));
            show_index();
            figures.choose.push_back(milliseconds_since(start));
        }

        // Another user turns the last topic Hot or Warm; the next refresh brings that one changed
        // row while an index row is selected.
        const long selected_row = static_cast<long>(index_list_cache.size() / 2);
        wstest::click_row(mainwindow_index_list, static_cast<int>(selected_row));
        show_index();
        const int renamed = sovel_project.topics.rbegin()->first;
        for (int change = 0; change < 3; ++change) {
            send_request(port, message_change_temperture,
                         {static_cast<uint32_t>(renamed), static_cast<uint32_t>(change % 2)},
                         {project, "bench"});
            heartbeat.start();
            start = Clock::now();
            update_timer->execProcedure(WSEV_ACTIVATE);
            show_index();
            figures.refresh.push_back(milliseconds_since(start));
            figures.refresh_freeze.push_back(heartbeat.stop());
            if (mainwindow_index_list->getSelectedPos() != selected_row)
                std::fprintf(stderr, "the selected row moved to %ld\n",
                             mainwindow_index_list->getSelectedPos());
        }

        // The bare list, refilled with the index's rows.
        std::vector<std::string> rows;
        for (long row = 0; row < mainwindow_index_list->getNum(); ++row)
            rows.push_back(mainwindow_index_list->getItem(row).str());
        QWidget* index = widget_of(mainwindow_index_list);
        QListWidget bare;
        bare.setUniformItemSizes(true);
        bare.resize(index->size());
        bare.show();
        for (int fill = 0; fill < 3; ++fill) {
            start = Clock::now();
            bare.clear();
            for (const std::string& text : rows)
                bare.addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            wstest::process_events();
            bare.viewport()->repaint();
            figures.bare.push_back(milliseconds_since(start));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int repetitions = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 20) : 3;
    // The client reads and writes its settings file in HOME: never the real user's.
    const support::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("USERPROFILE");
    const support::TempDir storage;
    const std::vector<int> sizes = {1000, 10000, 50000};
    for (int size : sizes)
        support::write_file(storage.path() + "/bench" + std::to_string(size) + ".sovel",
                            project_text(size));
    support::ServerProcess server(storage.path());

    wstest::start(argc, argv);
    wstest::answer_message_boxes(true);
    mainwindow->setVisible(true);

    std::vector<Figures> figures(sizes.size());
    for (std::size_t index = 0; index < sizes.size(); ++index)
        run_size(server.port(), "bench" + std::to_string(sizes[index]), repetitions,
                 figures[index]);
    forget_project();

    std::printf("%-8s %10s %10s %10s %10s %10s %10s   %s\n", "topics", "connect", "freeze",
                "refresh", "ref.freeze", "choose", "bare", "(ms, medians)");
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const Figures& f = figures[index];
        std::printf("%-8d %10.2f %10.2f %10.2f %10.2f %10.3f %10.2f\n", sizes[index],
                    median(f.connect), median(f.freeze), median(f.refresh),
                    median(f.refresh_freeze), median(f.choose), median(f.bare));
    }
    std::printf("\nratios (targets in brackets):\n");
    bool met = true;
    auto report = [&](const char* what, double value, double goal) {
        const bool ok = value <= goal;
        met = met && ok;
        std::printf("  %-40s %6.2f  (<= %.1f)  %s\n", what, value, goal, ok ? "met" : "MISSED");
    };
    for (std::size_t index = 1; index < sizes.size(); ++index) {
        const Figures& f = figures[index];
        const std::string at = " at " + std::to_string(sizes[index]);
        // The largest project is held to 2.5 for Connect and the changed refresh.
        const double goal = index + 1 == sizes.size() ? 2.5 : 3;
        report(("connect / bare" + at).c_str(), median(f.connect) / median(f.bare), goal);
        report(("freeze / bare" + at).c_str(), median(f.freeze) / median(f.bare), 3);
        report(("refresh / bare" + at).c_str(), median(f.refresh) / median(f.bare), goal);
    }
    report("choose at 50000 / choose at 1000",
           median(figures.back().choose) / median(figures.front().choose), 2);
    wstest::finish();
    return met ? 0 : 1;
}

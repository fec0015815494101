// velmor-host fit: the Frequency, Order and Bandwidth that lower a file's
// sample peak, true peak or asymmetry the most, searched through the real
// plug-in with one instance per worker thread.
#include "render/png_writer.h"
#include "tools/velmor-host/audio_file.h"
#include "tools/velmor-host/channel_fit.h"
#include "tools/velmor-host/command_line.h"
#include "tools/velmor-host/commands.h"
#include "tools/velmor-host/fit_metric.h"
#include "tools/velmor-host/fit_plot.h"
#include "tools/velmor-host/fit_search.h"
#include "tools/velmor-host/numbers.h"
#include "tools/velmor-host/plot_text.h"
#include "tools/velmor-host/plugin_preset.h"
#include "tools/velmor-host/session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace velmorhost {
namespace {

// Frames per process call; a file must hold at least one block.
constexpr int32_t kBlock = 1024;
constexpr size_t kDefaultTop = 5;
// The plain ranges searched, each on a logarithmic scale, the same for
// every format: Frequency's whole range, and Bandwidth from a thirtieth of
// an octave, since below it the sections barely turn the phase of a note.
constexpr double kLowestHz = 20, kHighestHz = 20000;
constexpr double kNarrowestOctaves = 0.03, kWidestOctaves = 10;

struct Options {
    std::string bundle, input;
    FitMetric metric = FitMetric::peak;
    std::vector<std::string> orders = {"2", "4", "6", "8"};
    size_t top = kDefaultTop;
    std::optional<std::string> save, plot, csv;
    unsigned jobs = 0;  // 0: every core
    Overwrite overwrite = Overwrite::no;
};

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

std::expected<Options, std::string> parse(const Args& args) {
    Options o;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            positional.push_back(a);
            continue;
        }
        const std::string name = a.substr(0, a.find('='));
        if (name == "--force") {
            o.overwrite = Overwrite::yes;
            continue;
        }
        const std::optional<std::string> given = OptionValue(args, i);
        if (!given) return std::unexpected("option " + name + " needs a value");
        const std::string& value = *given;
        if (name == "--metric") {
            auto m = ParseFitMetric(value);
            if (!m) return std::unexpected(m.error());
            o.metric = *m;
        } else if (name == "--orders") {
            o.orders = splitList(value);
            for (const std::string& order : o.orders)
                if (order.empty()) return std::unexpected("--orders expects a list like 2,4,6,8, got \"" + value + "\"");
        } else if (name == "--top") {
            const auto n = ParseNumber<int>(value);
            if (!n || *n < 1 || *n > 1000)
                return std::unexpected("--top expects a count from 1 to 1000, got \"" + value + "\"");
            o.top = static_cast<size_t>(*n);
        } else if (name == "--jobs") {
            const auto n = ParseNumber<int>(value);
            if (!n || *n < 1 || *n > 1024)
                return std::unexpected("--jobs expects a count of worker threads from 1 to 1024, got \"" + value +
                                       "\"");
            o.jobs = static_cast<unsigned>(*n);
        } else if (name == "--save") {
            o.save = value;
        } else if (name == "--plot") {
            o.plot = value;
        } else if (name == "--csv") {
            o.csv = value;
        } else {
            return std::unexpected("unknown option " + name + " (try --help)");
        }
    }
    if (positional.size() != 2) return std::unexpected("fit expects BUNDLE IN.wav (try --help)");
    o.bundle = positional[0];
    o.input = positional[1];
    return o;
}

// The parameters searched, the orders in the format's own terms, and the
// plain values (Hz, octaves) a point stands for.
struct Space {
    uint32_t frequency = 0, order = 0, bandwidth = 0;
    // Resolved from their texts once: some formats parse texts on the main
    // thread only.
    std::vector<decltype(SetOption::value)> orders;
    static double Hz(const FitPoint& p) { return kLowestHz * std::pow(kHighestHz / kLowestHz, p.frequency); }
    static double Octaves(const FitPoint& p) {
        return kNarrowestOctaves * std::pow(kWidestOctaves / kNarrowestOctaves, p.bandwidth);
    }
};

// The point's parameters, given to a session as a host gives them: to the
// controller side and as changes at the start of the next block.
std::expected<void, std::string> applyPoint(Session& s, const Space& space, const FitPoint& p) {
    const SetOption values[] = {{std::to_string(space.frequency), PlainValue{Space::Hz(p)}},
                                {std::to_string(space.order), space.orders[p.order]},
                                {std::to_string(space.bandwidth), PlainValue{Space::Octaves(p)}}};
    for (const SetOption& v : values)
        if (auto r = s.Apply(v); !r) return r;
    return {};
}

// One worker's plug-in instance and buffers.
struct Worker {
    std::unique_ptr<Session> session;
    Channels in, out;
};

// One silent block, which carries queued changes to the plug-in.
std::expected<void, std::string> settle(Worker& w) {
    for (auto& ch : w.in) std::ranges::fill(ch, 0.0f);
    return w.session->ProcessBlock(w.in, 0, kBlock, w.out, {});
}

std::expected<Space, std::string> findSpace(Worker& probe, const std::string& bundle,
                                            const std::vector<std::string>& orders) {
    Session& s = *probe.session;
    const std::vector<ParameterValue> parameters = s.Parameters();
    Space space;
    for (auto [title, id] : {std::pair{"Frequency", &space.frequency}, std::pair{"Order", &space.order},
                             std::pair{"Bandwidth", &space.bandwidth}}) {
        const auto found = std::ranges::find_if(parameters, [&](const ParameterValue& p) { return p.title == title; });
        if (found == parameters.end())
            return std::unexpected(std::string("the plug-in has no parameter \"") + title +
                                   "\"; fit searches Frequency, Order and Bandwidth");
        *id = found->id;
    }
    for (size_t i = 0; i < orders.size(); ++i) {
        if (std::ranges::find(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(i), orders[i]) !=
            orders.begin() + static_cast<std::ptrdiff_t>(i))
            return std::unexpected("--orders names the same order twice (\"" + orders[i] + "\")");
        if (auto r = s.Apply({std::to_string(space.order), orders[i]}); !r)
            return std::unexpected("Order does not accept \"" + orders[i] + "\"");
        if (auto r = settle(probe); !r) return std::unexpected(r.error());
        for (const ParameterValue& p : s.Parameters())
            if (p.id == space.order) {
                if (FormatOf(bundle) == Format::Vst3)
                    space.orders.emplace_back(p.value);
                else
                    space.orders.emplace_back(PlainValue{p.value});
            }
    }
    return space;
}

// A fresh start for every point: the filters cleared, the point's values
// at the first block.
std::expected<double, std::string> evaluate(Worker& w, const Space& space, const FitPoint& p, const Channels& audio,
                                            FitMetric metric) {
    if (auto r = w.session->Restart(); !r) return std::unexpected(r.error());
    if (auto r = applyPoint(*w.session, space, p); !r) return std::unexpected(r.error());
    MetricMeter meter(metric, w.out.size());
    const size_t frames = audio[0].size();
    for (size_t start = 0; start < frames; start += kBlock) {
        const size_t n = std::min<size_t>(kBlock, frames - start);
        for (size_t c = 0; c < audio.size(); ++c)
            std::copy_n(audio[c].begin() + static_cast<std::ptrdiff_t>(start), n, w.in[c].begin());
        if (auto r = w.session->ProcessBlock(w.in, 0, static_cast<int32_t>(n), w.out, {}); !r)
            return std::unexpected(r.error());
        meter.Add(w.out, 0, n);
    }
    return meter.Value();
}

// A bar on a terminal; nothing in a pipe or a file.
class ProgressBar {
public:
    explicit ProgressBar(size_t expected) : expected_(expected), shown_(isatty(STDERR_FILENO) == 1) {}
    void Show(size_t done) const { draw(done, expected_); }
    // The fine search may end early (points already tried), so the last
    // bar is drawn full.
    void Finish(size_t done) const {
        if (!shown_) return;
        draw(done, done);
        std::cerr << "\n";
    }

private:
    void draw(size_t done, size_t of) const {
        if (!shown_) return;
        constexpr size_t kWidth = 40;
        const size_t filled = std::min(kWidth, done * kWidth / std::max<size_t>(of, 1));
        std::cerr << "\rfit [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done
                  << " settings" << std::flush;
    }

    size_t expected_;
    bool shown_;
};

// Spreads each batch over the workers; values land in the batch's order.
class Pool {
public:
    Pool(std::vector<Worker>& workers, const Space& space, const Channels& audio, FitMetric metric,
         const ProgressBar& bar)
        : workers_(workers), space_(space), audio_(audio), metric_(metric), bar_(bar) {}

    std::expected<std::vector<double>, std::string> Run(const std::vector<FitPoint>& points) {
        std::vector<double> values(points.size());
        std::atomic<size_t> next{0};
        std::mutex mu;  // guards finished and error
        std::condition_variable changed;
        size_t finished = 0;
        std::optional<std::string> error;
        std::vector<std::thread> threads;
        for (Worker& w : workers_)
            threads.emplace_back([&, wp = &w] {
                for (size_t i; (i = next.fetch_add(1)) < points.size();) {
                    auto v = evaluate(*wp, space_, points[i], audio_, metric_);
                    std::lock_guard lock(mu);
                    if (v) {
                        values[i] = *v;
                    } else {
                        if (!error) error = v.error();
                        next = points.size();
                    }
                    ++finished;
                    changed.notify_one();
                }
            });
        {
            // The bar moves at most ten times a second; the batch's end is
            // seen at once.
            std::unique_lock lock(mu);
            while (finished < points.size() && !error) {
                bar_.Show(done_ + finished);
                changed.wait_for(lock, std::chrono::milliseconds(100));
            }
        }
        for (std::thread& t : threads) t.join();
        done_ += points.size();
        if (error) return std::unexpected(*error);
        return values;
    }
    size_t Done() const { return done_; }

private:
    std::vector<Worker>& workers_;
    const Space& space_;
    const Channels& audio_;
    FitMetric metric_;
    const ProgressBar& bar_;
    size_t done_ = 0;
};

std::expected<std::vector<Worker>, std::string> openWorkers(const Options& o, double rate, int32_t fileChannels,
                                                            size_t count) {
    std::vector<Worker> workers;
    for (size_t i = 0; i < count; ++i) {
        auto s = Session::Open(o.bundle, rate, kBlock, Mode::Offline, {},
                               fileChannels == 1 || fileChannels == 2 ? fileChannels : 0);
        if (!s) return std::unexpected(s.error());
        Worker w;
        w.in.assign(static_cast<size_t>((*s)->MainInputChannels()), std::vector<float>(kBlock));
        w.out.assign(static_cast<size_t>((*s)->MainOutputChannels()), std::vector<float>(kBlock));
        w.session = std::move(*s);
        workers.push_back(std::move(w));
    }
    return workers;
}

std::string joined(const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) {
        if (!list.empty()) list += ',';
        list += item;
    }
    return list;
}

// What the plug-in shows for a point: its text for each parameter searched,
// read back after a silent block carried the point's values to it.
struct Shown {
    std::string order, frequency, bandwidth;
};

std::expected<Shown, std::string> shown(Worker& probe, const Space& space, const FitPoint& point) {
    if (auto r = applyPoint(*probe.session, space, point); !r) return std::unexpected(r.error());
    if (auto r = settle(probe); !r) return std::unexpected(r.error());
    Shown s;
    for (const ParameterValue& p : probe.session->Parameters()) {
        const std::string text = p.text.empty() ? Shortest(p.value) : p.text;
        if (p.id == space.order) s.order = text;
        if (p.id == space.frequency) s.frequency = text;
        if (p.id == space.bandwidth) s.bandwidth = text;
    }
    return s;
}

std::string describe(const Shown& s) {
    return "Order " + s.order + "  Frequency " + s.frequency + " Hz  Bandwidth " + s.bandwidth + " Oct";
}

// Every setting tried: the order as --orders gave it, the plain values
// (--set Frequency=plain:HZ takes them), the metric and the stage.
std::expected<void, std::string> writeCsv(const std::string& path, const Options& o,
                                          const std::vector<FitTrial>& trials) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return std::unexpected("cannot write " + path);
    out << "order,frequency_hz,bandwidth_octaves," << (o.metric == FitMetric::asymmetry ? "asymmetry_db" : "peak_db")
        << ",stage\n";
    for (const FitTrial& t : trials)
        out << o.orders[t.point.order] << "," << Shortest(Space::Hz(t.point)) << ","
            << Shortest(Space::Octaves(t.point)) << "," << Shortest(t.value) << "," << (t.fine ? "fine" : "grid")
            << "\n";
    out.flush();
    if (!out) return std::unexpected("cannot write " + path);
    return {};
}

// The metric over frequency per order, from the grid: at each frequency the
// best bandwidth; and each setting of the fine search.
FitPlot plotOf(const Options& o, const std::vector<FitTrial>& trials, double untouched, const FitTrial& best) {
    FitPlot plot;
    plot.valueTitle = MetricName(o.metric) + " (" + MetricUnit(o.metric) + "), best bandwidth";
    plot.untouched = untouched;
    plot.bestHz = Space::Hz(best.point);
    plot.bestValue = best.value;
    for (size_t k = 0; k < o.orders.size(); ++k) {
        FitPlot::Curve curve;
        curve.name = "order " + o.orders[k];
        std::map<double, double> byFrequency;
        for (const FitTrial& t : trials) {
            if (t.point.order != k) continue;
            if (t.fine) {
                curve.fineHz.push_back(Space::Hz(t.point));
                curve.fineValues.push_back(t.value);
                continue;
            }
            auto [it, fresh] = byFrequency.try_emplace(t.point.frequency, t.value);
            if (!fresh) it->second = std::min(it->second, t.value);
        }
        for (auto [u, v] : byFrequency) {
            curve.hz.push_back(Space::Hz({k, u, 0}));
            curve.values.push_back(v);
        }
        plot.curves.push_back(std::move(curve));
    }
    return plot;
}

}  // namespace

int RunFit(const Args& args) {
    auto options = parse(args);
    if (!options) return Fail(options.error());
    const Options& o = *options;
    // A preset in the way is refused before the search, not after it.
    if (o.save && o.overwrite == Overwrite::no && access(o.save->c_str(), F_OK) == 0)
        return Fail(*o.save + " exists; --force writes over it");
    if (o.save && FormFor(*o.save) == StateForm::vst3Preset && FormatOf(o.bundle) != Format::Vst3)
        return Fail(*o.save + ": a .vstpreset holds a VST3 plug-in's state, and " + o.bundle + " is " +
                    std::string(FormatName(FormatOf(o.bundle))));

    auto file = ReadAudioFile(o.input);
    if (!file) return Fail(file.error());
    const size_t frames = file->channels.empty() ? 0 : file->channels[0].size();
    if (frames == 0) return Fail(o.input + " holds no audio");
    if (frames < static_cast<size_t>(kBlock))
        return Fail(o.input + " is too short to fit: " + std::to_string(frames) + " frames, fewer than one block (" +
                    std::to_string(kBlock) + ")");

    const auto fileChannels = static_cast<int32_t>(file->channels.size());
    auto probe = openWorkers(o, file->sampleRate, fileChannels, 1);
    if (!probe) return Fail(probe.error());
    Worker& probeWorker = (*probe)[0];
    Session& main = *probeWorker.session;
    if (main.MainInputChannels() == 0 || main.MainOutputChannels() == 0)
        return Fail("fit needs an effect with a main audio input and output");
    auto space = findSpace(probeWorker, o.bundle, o.orders);
    if (!space) return Fail(space.error());
    auto fitted = FitChannels(std::move(file->channels), main.MainInputChannels(), o.input);
    if (!fitted) return Fail(fitted.error());
    if (!fitted->note.empty()) Note(fitted->note);
    const Channels audio = std::move(fitted->channels);

    const unsigned jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    auto workers = openWorkers(o, file->sampleRate, fileChannels, jobs);
    if (!workers) return Fail(workers.error());

    const SearchShape shape{.orders = o.orders.size()};
    const size_t expected = o.orders.size() * ((shape.frequencySteps + 1) * (shape.bandwidthSteps + 1) +
                                               shape.seedsPerOrder * 8 * static_cast<size_t>(shape.rounds));
    const ProgressBar bar(expected);
    Pool pool(*workers, *space, audio, o.metric, bar);
    const auto started = std::chrono::steady_clock::now();
    auto trials = SearchSettings(shape, [&](const std::vector<FitPoint>& points) { return pool.Run(points); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    bar.Finish(pool.Done());
    if (!trials) return Fail(trials.error());

    const double untouched = MeasureMetric(o.metric, audio);
    const std::vector<FitTrial> ranked = Ranked(*trials);
    const FitTrial& best = ranked.front();
    size_t fine = 0;
    for (const FitTrial& t : *trials) fine += t.fine ? 1 : 0;
    const std::string unit = ' ' + MetricUnit(o.metric);
    std::cout << "fit " << o.input << ": " << Fixed(static_cast<double>(frames) / file->sampleRate, 3) << " s at "
              << Shortest(file->sampleRate) << " Hz, " << audio.size() << " channel(s); " << MetricName(o.metric)
              << " over orders " << joined(o.orders) << "\n";
    std::cout << "tried " << trials->size() << " settings (" << trials->size() - fine << " on the grid, " << fine
              << " in the fine search) in " << Fixed(seconds, 2) << " s with " << jobs << " worker(s)\n";
    std::cout << "untouched: " << Fixed(untouched, 2) << unit << "\n";
    for (size_t i = 0; i < std::min(o.top, ranked.size()); ++i) {
        const FitTrial& t = ranked[i];
        auto s = shown(probeWorker, *space, t.point);
        if (!s) return Fail(s.error());
        std::cout << "  " << i + 1 << ". " << describe(*s) << "   " << Fixed(t.value, 2) << unit << "   "
                  << Fixed(untouched - t.value, 2) << " dB better\n";
    }

    if (o.csv)
        if (auto r = writeCsv(*o.csv, o, *trials); !r) return Fail(r.error());
    if (o.plot) {
        auto text = PlotText::Load();
        if (!text) return Fail(text.error());
        const FitPlot plot = plotOf(o, *trials, untouched, best);
        auto bestShown = shown(probeWorker, *space, best.point);
        if (!bestShown) return Fail(bestShown.error());
        const PlotSize size;
        const std::string caption = "fit of " + o.input + ": best " + describe(*bestShown);
        const std::vector<std::uint8_t> pixels = DrawFitPlot(plot, caption, size, *text);
        if (auto r = render::WritePng(*o.plot, pixels, size.width, size.height, size.width * 4); !r)
            return Fail("cannot write " + *o.plot + ": " + r.error());
    }
    if (o.save) {
        // The best setting reaches a fresh instance as --set values do in
        // state save: as changes of one silent block.
        auto fresh = openWorkers(o, file->sampleRate, fileChannels, 1);
        if (!fresh) return Fail(fresh.error());
        Worker& w = (*fresh)[0];
        if (auto r = applyPoint(*w.session, *space, best.point); !r) return Fail(r.error());
        if (auto r = settle(w); !r) return Fail(r.error());
        auto state = CaptureState(*w.session, *o.save);
        if (!state) return Fail(state.error());
        if (auto r = WriteStoredState(*o.save, *state, o.overwrite); !r) return Fail(r.error());
        std::cout << "saved the best setting to " << *o.save << "\n";
    }
    return 0;
}

}  // namespace velmorhost

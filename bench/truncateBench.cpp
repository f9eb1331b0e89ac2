// Cutting a server name to the "Server" column, as a row's cell is cut
// when drawn: names of 10 to 100,000 characters, plain and of several-byte
// characters. The peer is one measurement of the whole name, the least any
// cut that looks at the name at all must cost. The goal: a 100,000-character
// name is cut in at most 5 ms.
//
//   pelk-truncate-bench [Google Benchmark options]
#include <Font.h>
#include <InterfaceDefs.h>
#include <String.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The "Server" column is 105 pixels wide; a cell keeps 4 on each side.
const float kCellWidth = 97;
const double kGoalMs = 5;

const char* const kPatterns[] = {"mail.example.org-",
	"p\xc3\xb6st\xc3\xad\xe2\x82\xac\xe2\x84\x95\xf0\x9d\x84\x9e-"};
const char* const kKinds[] = {"plain", "multi-byte"};

std::string
NameOf(const std::string& pattern, int64_t characters)
{
	std::string name;
	size_t at = 0;
	for (int64_t i = 0; i < characters; i++) {
		size_t end = at + 1;
		while (end < pattern.size() && (pattern[end] & 0xc0) == 0x80)
			end++;
		name.append(pattern, at, end - at);
		at = end < pattern.size() ? end : 0;
	}
	return name;
}

void
Cut(benchmark::State& state)
{
	std::string name = NameOf(kPatterns[state.range(1)], state.range(0));
	for (auto _ : state) {
		BString text(name.c_str());
		be_plain_font->TruncateString(&text, B_TRUNCATE_END, kCellWidth);
		benchmark::DoNotOptimize(text.String());
	}
}

void
MeasureWhole(benchmark::State& state)
{
	std::string name = NameOf(kPatterns[state.range(1)], state.range(0));
	for (auto _ : state)
		benchmark::DoNotOptimize(be_plain_font->StringWidth(name.c_str()));
}

const std::vector<std::vector<int64_t>> kArguments = {{10, 1000, 10000, 100000}, {0, 1}};
BENCHMARK(Cut)->ArgsProduct(kArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(MeasureWhole)->ArgsProduct(kArguments)->Unit(benchmark::kMillisecond);

// Google Benchmark's own table, then one of cut against peer.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	// Colours only on a terminal.
	RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			if (run.run_type != Run::RT_Iteration || run.error_occurred)
				continue;
			// "Cut/100000/1": the name, characters and kind.
			std::string name = run.benchmark_name();
			size_t slash = name.find('/');
			double ms = run.GetAdjustedRealTime();
			fTimes[name.substr(slash + 1)][name.substr(0, slash)] = ms;
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		std::printf("\n%-11s %10s %10s %14s %8s\n", "name", "characters", "cut ms", "measure ms",
			"ratio");
		bool measured = false, goalMet = true;
		for (const auto& [arguments, times] : fTimes) {
			size_t slash = arguments.find('/');
			long characters = std::stol(arguments.substr(0, slash));
			const char* kind = kKinds[std::stoi(arguments.substr(slash + 1))];
			if (times.count("Cut") == 0 || times.count("MeasureWhole") == 0)
				continue;  // left out by --benchmark_filter
			double cut = times.at("Cut");
			double whole = times.at("MeasureWhole");
			std::printf("%-11s %10ld %10.4f %14.4f %8.2f\n", kind, characters, cut, whole,
				cut / whole);
			if (characters == 100000) {
				measured = true;
				goalMet = goalMet && cut <= kGoalMs;
			}
		}
		const char* verdict = goalMet ? "met" : "MISSED";
		std::printf("goal: a 100,000-character name cut in at most %.0f ms: %s\n", kGoalMs,
			measured ? verdict : "not measured");
	}

private:
	std::map<std::string, std::map<std::string, double>> fTimes;
};

}  // namespace

int
main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

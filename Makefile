# The two commands: `make demo` and `make test`. Both install what is
# missing first, then configure and build with CMake + Ninja.
SHELL := /bin/bash
# A failed step of a pipe fails the recipe (a compile error must stop the build).
.SHELLFLAGS := -o pipefail -c
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja
Q := build/quillix

.PHONY: all deps build demo test test-release test-asan test-tsan fuzz bench bench-readme format clean

all: build

deps:
	@scripts/install-deps

build/build.ninja:
	@cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: deps build/build.ninja
	@ninja -C build -j $(JOBS) | { grep -v '^ninja: no work to do' || true; }
	@test -x $(Q)

DEMO := $(Q) --db build/sample
demo: build
	@set -e; run() { printf '\n\033[1m$$ %s\033[0m\n' "$$*"; "$$@"; }; \
	run $(DEMO) groups; \
	run $(DEMO) --group ko-en exact --term 사전; \
	run $(DEMO) --group en-ko --limit 5 prefix --term dict; \
	run $(DEMO) --group ko-en --limit 3 meaning --query dictionary --ranking; \
	run $(DEMO) --group ko-en --output json --source-prefix lingoes exact --term 가게; \
	run $(DEMO) --group en-ko --output plain --limit 2 exact --term run; \
	run $(DEMO) --group ko-en --output plain --limit 1 exact --term 먹었어요; \
	run $(DEMO) --group ko-en suggest --term 사잔

# Release tests, then the whole suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, then the concurrency tests under ThreadSanitizer.
test: test-release test-asan test-tsan

test-release: build
	@ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/build.ninja:
	@cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUILLIX_BENCH=OFF \
	  -DQUILLIX_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-O1 >/dev/null

test-asan: deps build-asan/build.ninja
	@ninja -C build-asan -j $(JOBS) >/dev/null || ninja -C build-asan -j 1
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-tsan/build.ninja:
	@cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUILLIX_BENCH=OFF \
	  -DQUILLIX_SANITIZE=thread -DCMAKE_CXX_FLAGS=-O1 >/dev/null

test-tsan: deps build-tsan/build.ninja
	@ninja -C build-tsan build.ninja >/dev/null  # new test folders become targets first
	@targets=$$(ninja -C build-tsan -t targets all | grep -o '^quillix_[a-z0-9_]*_concurrency_tests' | sort -u); \
	  if [ -n "$$targets" ]; then { ninja -C build-tsan -j $(JOBS) $$targets >/dev/null || ninja -C build-tsan -j 1 $$targets; } && \
	  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -L concurrency; fi

# libFuzzer targets (clang 19): each fuzz/<name>_fuzz.cpp runs for FUZZ_SECONDS
# on a fresh copy of its seed corpus fuzz/corpus/<name>; findings and the log
# stay in the build folder. One summary line per target: executions, seconds
# and the corpus size before and after. FUZZ_TARGETS picks some of them
# (e.g. FUZZ_TARGETS="options ini").
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS ?= $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

# clang 19: the first clang that compiles libstdc++'s std::expected.
FUZZ_CC ?= clang-19
FUZZ_CXX ?= clang++-19

$(FUZZ_BUILD)/build.ninja: Makefile
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DQUILLIX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) >/dev/null

fuzz: deps $(FUZZ_BUILD)/build.ninja
	@ninja -C $(FUZZ_BUILD) -j $(JOBS) >/dev/null || ninja -C $(FUZZ_BUILD) -j 1
	@for name in $(FUZZ_TARGETS); do \
	  corpus=$(FUZZ_BUILD)/corpus/$$name; log=$(FUZZ_BUILD)/$$name.log; \
	  rm -rf $$corpus && mkdir -p $$corpus && cp -r fuzz/corpus/$$name/. $$corpus/; \
	  seeds=$$(ls $$corpus | wc -l); start=$$(date +%s); \
	  if ! $(FUZZ_BUILD)/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	      -artifact_prefix=$(FUZZ_BUILD)/ $$corpus >$$log 2>&1; then tail -n 40 $$log; exit 1; fi; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $$log); \
	  printf 'fuzz: %-10s %12s runs in %4s s, corpus %s -> %s inputs\n' $$name "$$runs" \
	    $$(( $$(date +%s) - start )) $$seeds $$(ls $$corpus | wc -l); \
	done

# Every performance figure beside its reference, measured in one run, as one
# table (bench/run.py; the benches are listed in bench/suite). Bench data:
# $$QUILLIX_BENCH_DATA, by default build/bench-data (generated once).
# `make bench-readme` also writes the table into README.md.
bench: build
	@python3 bench/run.py

bench-readme: build
	@python3 bench/run.py --readme

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-tsan build-fuzz

# The two commands: `make demo` and `make test`. Each installs the packages
# it needs that are missing first (scripts/install-deps, by group), then
# configures and builds with CMake + Ninja. Warnings are errors in every
# build made here (a plain `cmake -S . -B build` leaves them warnings).
SHELL := /bin/bash
# A failed step of a pipe fails the recipe (a compile error must stop the build).
.SHELLFLAGS := -o pipefail -c
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja -DQUILLIX_WERROR=ON
Q := build/quillix
DEPS := scripts/install-deps

.PHONY: all deps deps-build deps-test deps-bench deps-fuzz build demo-build demo test test-release test-asan \
  test-tsan format-check fuzz bench bench-readme format clean

all: build

# The packages of every group, or of the groups one target needs.
deps:
	@$(DEPS)
deps-build:
	@$(DEPS) build
deps-test:
	@$(DEPS) build test
deps-bench:
	@$(DEPS) build test bench
deps-fuzz:
	@$(DEPS) build fuzz

# build/ is the release build: `make demo` configures it without the tests
# and the benchmarks, which `make build` (so `make test` and `make bench`)
# switches on. `$(call enable,DIR,OPTIONS)` switches options on in a build
# folder configured before (also one configured before QUILLIX_WERROR).
configure_build = test -f build/build.ninja || cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(1) >/dev/null
enable = set -e; opts=; for o in $(2); do grep -qx "$$o:BOOL=ON" $(1)/CMakeCache.txt || opts="$$opts -D$$o=ON"; done; \
  [ -z "$$opts" ] || cmake -S . -B $(1) $$opts >/dev/null
NINJA_BUILD = ninja -C build -j $(JOBS) $(1) | { grep -v '^ninja: no work to do' || true; }

# The program (with its download module) and the sample dictionaries.
demo-build: deps-build
	@$(call configure_build,-DQUILLIX_TESTS=OFF -DQUILLIX_BENCH=OFF)
	@$(call enable,build,QUILLIX_WERROR)
	@$(call NINJA_BUILD,quillix sample)
	@test -x $(Q)

# Everything in build/: the program, the tests and the benchmarks.
build: deps-test
	@$(call configure_build)
	@$(call enable,build,QUILLIX_WERROR QUILLIX_TESTS QUILLIX_BENCH)
	@$(call NINJA_BUILD)
	@test -x $(Q)

DEMO := $(Q) --db build/sample
demo: demo-build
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
test: format-check test-release test-asan test-tsan

test-release: build
	@ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/build.ninja:
	@cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUILLIX_BENCH=OFF \
	  -DQUILLIX_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-O1 >/dev/null

test-asan: deps-test build-asan/build.ninja
	@$(call enable,build-asan,QUILLIX_WERROR)
	@ninja -C build-asan -j $(JOBS) >/dev/null || ninja -C build-asan -j 1
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-tsan/build.ninja:
	@cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUILLIX_BENCH=OFF \
	  -DQUILLIX_SANITIZE=thread -DCMAKE_CXX_FLAGS=-O1 >/dev/null

test-tsan: deps-test build-tsan/build.ninja
	@$(call enable,build-tsan,QUILLIX_WERROR)
	@ninja -C build-tsan build.ninja >/dev/null  # new test folders become targets first
	@targets=$$(ninja -C build-tsan -t targets all | grep -o '^quillix_[a-z0-9_]*_concurrency_tests' | sort -u); \
	  if [ -n "$$targets" ]; then { ninja -C build-tsan -j $(JOBS) $$targets >/dev/null || ninja -C build-tsan -j 1 $$targets; } && \
	  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L concurrency; fi

# libFuzzer targets (clang 19): each fuzz/<name>_fuzz.cpp runs for
# FUZZ_SECONDS, or FUZZ_SECONDS_<name> when that is set, on its corpus in
# FUZZ_CORPUS/<name>: a folder outside the repository that keeps what the
# runs found, seeded from fuzz/corpus/<name> on every run. Findings and the
# log stay in the build folder. One summary line per target: executions,
# seconds and the corpus size before and after. FUZZ_TARGETS picks some of
# them (e.g. FUZZ_TARGETS="options ini").
FUZZ_SECONDS ?= 60
FUZZ_BUILD ?= build-fuzz
FUZZ_TARGETS ?= $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
FUZZ_CORPUS ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/quillix/fuzz

# clang 19: the first clang that compiles libstdc++'s std::expected.
FUZZ_CC ?= clang-19
FUZZ_CXX ?= clang++-19

$(FUZZ_BUILD)/build.ninja: Makefile
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DQUILLIX_FUZZ=ON \
	  -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) >/dev/null

fuzz: deps-fuzz $(FUZZ_BUILD)/build.ninja
	@ninja -C $(FUZZ_BUILD) -j $(JOBS) fuzz_targets >/dev/null || ninja -C $(FUZZ_BUILD) -j 1 fuzz_targets
	@for run in $(foreach t,$(FUZZ_TARGETS),$(t):$(or $(FUZZ_SECONDS_$(t)),$(FUZZ_SECONDS))); do \
	  name=$${run%:*}; seconds=$${run#*:}; corpus="$(FUZZ_CORPUS)/$$name"; log=$(FUZZ_BUILD)/$$name.log; \
	  mkdir -p "$$corpus" && cp -r -u fuzz/corpus/$$name/. "$$corpus"/; \
	  seeds=$$(ls "$$corpus" | wc -l); start=$$(date +%s); \
	  if ! $(FUZZ_BUILD)/$${name}_fuzz -max_total_time=$$seconds -print_final_stats=1 \
	      -artifact_prefix=$(FUZZ_BUILD)/ "$$corpus" >$$log 2>&1; then tail -n 40 $$log; exit 1; fi; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $$log); \
	  printf 'fuzz: %-10s %12s runs in %4s s, corpus %s -> %s inputs\n' $$name "$$runs" \
	    $$(( $$(date +%s) - start )) $$seeds $$(ls "$$corpus" | wc -l); \
	done

# Every performance figure beside its reference, measured in one run, as one
# table (bench/run.py; the benches are listed in bench/suite). Bench data:
# $$QUILLIX_BENCH_DATA, by default build/bench-data (generated once).
# `make bench-readme` also writes the table into doc/benchmarks.md.
bench: deps-bench build
	@python3 bench/run.py

bench-readme: deps-bench build
	@python3 bench/run.py --readme

# The sources in the house style (.clang-format); `make format` mends them.
SOURCES = $$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests fuzz bench tools -name '*.cpp' -o -name '*.h')

format:
	@clang-format -i $(SOURCES)

format-check: deps-test
	@out=$$(clang-format --dry-run --Werror $(SOURCES) 2>&1) && exit 0; \
	  printf '%s\n' "$$out" | grep -m 20 'error:'; \
	  echo "format-check: files differ from .clang-format; run make format" >&2; exit 1

clean:
	rm -rf build build-asan build-tsan build-fuzz

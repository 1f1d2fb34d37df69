# The two commands the README opens with: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test demo play asan bench soak fuzz clean

deps:
	@scripts/install-deps

# The configure output is shown only when it fails.
configure: deps
	@out=$$(cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) 2>&1) || { echo "$$out"; exit 1; }

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --no-tests=error --output-on-failure -j $(JOBS) --timeout 300

demo: build
	@$(BUILD)/app/quizbingo demo

# A match alone against simulated players (BOTS=0: only the person at the window).
BOTS ?= 3
play: build
	@$(BUILD)/app/quizbingo play --bots $(BOTS)

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their own.
asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQB_SANITIZE=ON -DQB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

bench: build
	@scripts/run-bench $(BUILD)

# Seeded whole matches under injected faults, each checked (`quizbingo soak`); a failing match
# prints its seed and the command that replays it.
SOAK_MATCHES ?= 1000
SOAK_SEED ?= 1
soak: build
	@$(BUILD)/app/quizbingo soak --matches $(SOAK_MATCHES) --seed $(SOAK_SEED) --faults standard

# Every fuzzer of fuzz/ (clang, libFuzzer, ASan and UBSan) in a build folder of its own, each
# for FUZZ_RUNS inputs at most and FUZZ_SECONDS of wall time at most, as FUZZ_JOBS processes
# sharing each fuzzer's corpus.
FUZZ_RUNS ?= 1000000
FUZZ_SECONDS ?= 1800
FUZZ_JOBS ?= 2
fuzz: deps
	@out=$$(cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQB_FUZZ=ON \
	  -DQB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1) || { echo "$$out"; exit 1; }
	@cmake --build build-fuzz -j $(JOBS) --target qb_fuzzers
	@scripts/run-fuzz build-fuzz $(FUZZ_RUNS) $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	@rm -rf $(BUILD) build-asan build-fuzz

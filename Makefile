# The two commands the README opens with: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test demo play asan bench clean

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

clean:
	@rm -rf $(BUILD) build-asan

# The two commands the README opens with: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test demo play asan bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

demo: build
	@$(BUILD)/app/quizbingo demo

play: build
	@$(BUILD)/app/quizbingo play

# The tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their own.
asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQB_SANITIZE=ON -DQB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

bench: build
	@scripts/run-bench $(BUILD)

clean:
	@rm -rf $(BUILD) build-asan

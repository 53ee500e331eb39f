# Two entry points for a fresh Debian 12 machine (run as root):
#   make demo   build the library and run the sample application under Wine
#   make test   build the library and the suite, run the suite under Wine
# Both install what is missing and are idempotent.

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup icu configure build demo test bench clean
all: build

setup:
	@bash scripts/setup-packages.sh

icu: setup
	@bash scripts/build-icu.sh > $(BUILD).icu-root.tmp && mv $(BUILD).icu-root.tmp .icu-root-$(notdir $(BUILD))

# The toolchain file counts only when the build folder is first made:
# passing it again would leave CMake warning that it was not used.
configure: icu
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DICU_ROOT="$$(tail -n 1 .icu-root-$(notdir $(BUILD)))" $(CMAKE_FLAGS); \
	else \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake \
	    -DICU_ROOT="$$(tail -n 1 .icu-root-$(notdir $(BUILD)))" $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix scripts/wine-prefix.sh $(abspath $(BUILD))/wineprefix
	@$(BUILD)/wine-run $(BUILD)/bin/demo.exe
	@echo
	@$(BUILD)/wine-run $(BUILD)/bin/sample.exe

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/wine-run $(BUILD)/bin/bench_arrays.exe
	@$(BUILD)/wine-run $(BUILD)/bin/bench_timers.exe

clean:
	rm -rf $(BUILD) .icu-root-$(notdir $(BUILD))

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

configure: icu
	@cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake \
	  -DICU_ROOT="$$(tail -n 1 .icu-root-$(notdir $(BUILD)))" $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix scripts/wine-prefix.sh $(abspath $(BUILD))/wineprefix
	@$(BUILD)/wine-run $(BUILD)/bin/demo.exe
	@echo
	@$(BUILD)/wine-run $(BUILD)/bin/sample.exe

test: build
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix scripts/wine-prefix.sh $(abspath $(BUILD))/wineprefix
	@# The server and Wine's services must not hold our output open.
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix wineserver -p 60 </dev/null >/dev/null 2>&1 || true
	@# Start Wine's own services now, so that they do not inherit (and hold
	@# open) the output pipes of the first test process.
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 </dev/null
	@cd $(BUILD) && WINEPREFIX=$(abspath $(BUILD))/wineprefix ctest --output-on-failure -j $(JOBS); \
	  rc=$$?; WINEPREFIX=$(abspath $(BUILD))/wineprefix wineserver -k </dev/null >/dev/null 2>&1; exit $$rc

bench: build
	@$(BUILD)/wine-run $(BUILD)/bin/bench_arrays.exe

clean:
	rm -rf $(BUILD) .icu-root-$(notdir $(BUILD))

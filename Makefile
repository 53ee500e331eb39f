# Two entry points for a fresh Debian 12 machine (run as root):
#   make demo   build the library and run the sample application under Wine
#               headless: it exercises every page and prints one line per
#               family (INTERACTIVE=1: the window stays open on $DISPLAY)
#   make test   build the library and the suite, run the suite under Wine
#   make screenshot  run the sample under Xvfb and leave one
#               build/screenshot-<page>.png per tab page
#   make fuzz   build the pure parsers natively with libFuzzer and the
#               sanitizers and run each harness for FUZZ_SECONDS (60)
# All install what is missing and are idempotent.

BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
INTERACTIVE ?=

.PHONY: all setup icu sqlite configure build demo screenshot notify-icon test bench fuzz clean
all: build

setup:
	@bash scripts/setup-packages.sh

icu: setup
	@bash scripts/build-icu.sh > $(BUILD).icu-root.tmp && mv $(BUILD).icu-root.tmp .icu-root-$(notdir $(BUILD))

# The SQL engine's single-file source, for the SQL engine plug-in.
sqlite: setup
	@bash scripts/fetch-sqlite.sh > $(BUILD).sqlite-root.tmp && mv $(BUILD).sqlite-root.tmp .sqlite-root-$(notdir $(BUILD))

# The toolchain file counts only when the build folder is first made:
# passing it again would leave CMake warning that it was not used.
configure: icu sqlite
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DICU_ROOT="$$(tail -n 1 .icu-root-$(notdir $(BUILD)))" \
	    -DSQLITE_SOURCE_DIR="$$(tail -n 1 .sqlite-root-$(notdir $(BUILD)))" $(CMAKE_FLAGS); \
	else \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake \
	    -DICU_ROOT="$$(tail -n 1 .icu-root-$(notdir $(BUILD)))" \
	    -DSQLITE_SOURCE_DIR="$$(tail -n 1 .sqlite-root-$(notdir $(BUILD)))" $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@WINEPREFIX=$(abspath $(BUILD))/wineprefix scripts/wine-prefix.sh $(abspath $(BUILD))/wineprefix
	@$(BUILD)/wine-run $(BUILD)/bin/demo.exe
	@echo
ifeq ($(INTERACTIVE),)
	@$(BUILD)/wine-run $(BUILD)/bin/sample.exe
else
	@scripts/screenshot.sh $(BUILD) --interactive
endif

screenshot: build
	@scripts/screenshot.sh $(BUILD)

# One notification icon shown for real in a virtual desktop with its shell
# (not part of make test: the suite's prefix has no notification area).
notify-icon: build
	@scripts/notify-icon.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every program runs, then one table gathers the figures they recorded
# ("summary: name | ratio | aim" lines; aim "-" when none was set): a ratio
# at or below its aim is met. A program that fails still fails the target,
# after the table of what the others measured.
bench: build
	@log=$$(mktemp); failed=$$(mktemp); \
	for program in $(BUILD)/bin/bench_*.exe; do \
	  echo "== $$(basename $$program)"; \
	  { $(BUILD)/wine-run $$program || basename $$program >> $$failed; } | tee -a $$log; \
	done; \
	tr -d '\r' < $$log | awk -F ' [|] ' ' \
	  /^summary: / { n++; name[n] = substr($$1, 10); ratio[n] = $$2; aim[n] = $$3; \
	                 if (length(name[n]) > width) width = length(name[n]) } \
	  END { if (!n) exit; \
	        format = "%-" width "s  %6s  %6s"; \
	        printf "\n" format "\n", "benchmark", "ratio", "aim"; \
	        for (i = 1; i <= n; i++) { \
	          printf format, name[i], ratio[i], aim[i]; \
	          if (aim[i] != "-") printf "  %s", ratio[i] + 0 <= aim[i] + 0 ? "met" : "not met"; \
	          printf "\n" } }'; \
	status=0; if [ -s $$failed ]; then echo "failed:" $$(cat $$failed); status=1; fi; \
	rm -f $$log $$failed; exit $$status

# A native build of its own (fuzz/CMakeLists.txt), never part of the cross
# build or of the suite.
fuzz:
	@bash scripts/setup-packages.sh --fuzz
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash fuzz/run.sh $(abspath $(FUZZ_BUILD)) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) .icu-root-$(notdir $(BUILD)) .sqlite-root-$(notdir $(BUILD)) $(FUZZ_BUILD)

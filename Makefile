# The two commands of the README. Both do all set-up on a fresh Debian machine.
#   make run   build the plug-in, install it into ~/.vst3 and render audio through it
#   make test  build everything and run the whole test suite
#   make dist  the release archive Velmor-<version>-linux-x86_64.tar.gz in $(BUILD)
#   make install [PREFIX=/usr/local]  into ~/.vst3, ~/.lv2 and ~/.clap, or PREFIX/lib/vst3, PREFIX/lib/lv2 and
#              PREFIX/lib/clap for all users, with the VST3 factory presets in ~/.vst3/presets or
#              PREFIX/share/vst3/presets
#   make presets  fit the factory presets again (plugins/filter/velmor/presets)

BUILD ?= build/release
JOBS ?= $(shell nproc)
PREFIX ?=
VST3_DIR = $(if $(PREFIX),$(PREFIX)/lib/vst3,$(HOME)/.vst3)
LV2_DIR = $(if $(PREFIX),$(PREFIX)/lib/lv2,$(HOME)/.lv2)
CLAP_DIR = $(if $(PREFIX),$(PREFIX)/lib/clap,$(HOME)/.clap)
# Where VST3 hosts look for a plug-in's presets: .../presets/COMPANY/PLUGIN.
PRESET_DIR = $(if $(PREFIX),$(PREFIX)/share/vst3,$(HOME)/.vst3)/presets/Morla Project/Velmor
FUZZERS = sanity_fuzzer state_fuzzer process_fuzzer text_fuzzer clap_fuzzer lv2_fuzzer pixfmt_fuzzer art_fuzzer

.PHONY: art presets run test test-release test-asan test-tsan test-memcheck test-fuzz setup build install dist clean

setup:
	bash scripts/setup-debian.sh

build: setup
	cmake --preset release -DKORVAX_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

install: build
	mkdir -p $(VST3_DIR)
	rm -rf $(VST3_DIR)/Velmor.vst3
	cp -r $(BUILD)/Velmor.vst3 $(VST3_DIR)/
	mkdir -p $(LV2_DIR)
	rm -rf $(LV2_DIR)/velmor.lv2
	cp -r $(BUILD)/velmor.lv2 $(LV2_DIR)/
	mkdir -p $(CLAP_DIR)
	cp $(BUILD)/Velmor.clap $(CLAP_DIR)/
	mkdir -p "$(PRESET_DIR)"
	cp plugins/filter/velmor/presets/*.vstpreset "$(PRESET_DIR)/"

run: install
	$(BUILD)/tools/velmor-host/velmor-host render $(VST3_DIR)/Velmor.vst3 $(BUILD)/velmor-demo.wav
	@echo "rendered $(BUILD)/velmor-demo.wav"

dist: build
	bash scripts/make-dist.sh $(BUILD) $(BUILD)

test: test-release test-memcheck test-asan test-tsan test-fuzz

# Every suite runs against its own private X server (scripts/with-xvfb.sh).
test-release: build
	bash scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Whole plug-in lives under valgrind: no leak, no invalid access.
test-memcheck: build
	bash scripts/with-xvfb.sh bash scripts/memcheck.sh $(BUILD)

# The same suite with the address and undefined-behaviour sanitizers; any
# report fails the run.
test-asan: setup
	cmake --preset asan -DKORVAX_WERROR=ON
	cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  bash scripts/with-xvfb.sh ctest --test-dir build/asan --output-on-failure -j $(JOBS)

# The audio thread against the controller thread, and the editor tests (one
# opens and closes the editor while audio runs), under the thread sanitizer.
test-tsan: setup
	cmake --preset tsan -DKORVAX_WERROR=ON
	cmake --build build/tsan -j $(JOBS) --target velmor_concurrency_test velmor_editor_test
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/velmor_concurrency_test
	TSAN_OPTIONS=halt_on_error=1 bash scripts/with-xvfb.sh build/tsan/tests/velmor_editor_test

# A short run of every fuzz target over its committed corpus; long runs are by hand (fuzz/README.md).
test-fuzz: setup
	cmake --preset fuzz -DKORVAX_WERROR=ON
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZERS)
	bash fuzz/run.sh 60 build/fuzz

# Remakes the editor's committed assets in plugins/filter/velmor/art/ from the
# generators in tools/velmor-art; the suite checks the committed files match.
art: build
	cmake --build $(BUILD) --target velmor-art-assets

presets: build
	bash scripts/make-factory-presets.sh $(BUILD) plugins/filter/velmor/presets

clean:
	rm -rf build

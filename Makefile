# The two commands of the README. Both do all set-up on a fresh Debian machine.
#   make run   build the plug-in, install it into ~/.vst3 and render audio through it
#   make test  build everything and run the whole test suite

BUILD ?= build/release
JOBS ?= $(shell nproc)

.PHONY: run test setup build install clean

setup:
	bash scripts/setup-debian.sh

build: setup
	cmake --preset release -DKORVAX_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

install: build
	mkdir -p $(HOME)/.vst3
	rm -rf $(HOME)/.vst3/Velmor.vst3
	cp -r $(BUILD)/Velmor.vst3 $(HOME)/.vst3/

run: install
	$(BUILD)/tools/velmor-host/velmor-host render $(HOME)/.vst3/Velmor.vst3 $(BUILD)/velmor-demo.wav
	@echo "rendered $(BUILD)/velmor-demo.wav"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build

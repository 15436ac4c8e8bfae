# The two commands of the README:
#   make demo   builds everything and renders a demo through the plug-in to build/demo.wav
#   make test   builds everything and runs all tests
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build demo test bench format clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The demo loads the four demo sounds into pads 1-4 and saves them as a kit
# file; a new run of the plug-in loads that kit and renders the demo from it.
demo: build
	@$(BUILD)/host/morva-render --plugin $(BUILD)/Morva.so --demo --seconds 8 \
		--sample 1:$(BUILD)/demo-kit/kick.wav --sample 2:$(BUILD)/demo-kit/snare.wav \
		--sample 3:$(BUILD)/demo-kit/hat.wav --sample 4:$(BUILD)/demo-kit/clap.wav \
		--save-kit $(BUILD)/demo.vdk --out $(BUILD)/demo-samples.wav
	@$(BUILD)/host/morva-render --plugin $(BUILD)/Morva.so --demo --seconds 8 \
		--load-kit $(BUILD)/demo.vdk --out $(BUILD)/demo.wav
	@echo "plug-in: $(BUILD)/Morva.so"
	@echo "kit:     $(BUILD)/demo.vdk"
	@echo "render:  $(BUILD)/demo.wav"

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_* $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

# Lays out the tracked C/C++ files as the root .clang-format says.
format:
	@tools/format.sh

clean:
	rm -rf $(BUILD)

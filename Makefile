# Brakkel: `make demo` and `make test` are all a newcomer needs.
NATIVE := build/native
WIN32 := build/win32
JOBS ?= $(shell nproc)
# ccache, when a developer has it, makes rebuilds in several work trees cheap; CI has none.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CONFIGURE := cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
# The descriptor's first word of the Windows library: four characters or 0x and hex digits,
# for hosts that expect another than 'QorP' (make demo MAGIC=..., make dist MAGIC=...).
# Always passed, so the tree follows the command that built it last.
MAGIC ?= QorP
MAGIC_TREE := build/magic

.PHONY: all bootstrap native win32 magic asan tsan fuzz-build test demo dist clean bench bench-wine install-lv2 bench-lv2

all: native win32

bootstrap:
	@bash scripts/bootstrap.sh

native: bootstrap
	@$(CONFIGURE) -B $(NATIVE) -DBRAKKEL_WIN32_TREE=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

win32: bootstrap
	@$(CONFIGURE) -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake \
	  -DBRAKKEL_DESCRIPTOR_MAGIC='$(MAGIC)' >/dev/null
	@cmake --build $(WIN32) -j $(JOBS)

# The Windows library and host again with another descriptor word, and only them: its tests
# load, process and validate with that word, and check that each word refuses the other.
magic: bootstrap
	@$(CONFIGURE) -B $(MAGIC_TREE) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake \
	  -DBRAKKEL_DESCRIPTOR_MAGIC=Brk1 -DBRAKKEL_TESTS=OFF -DBRAKKEL_DESCRIPTOR_WORD_TESTS=ON \
	  -DBRAKKEL_WIN32_TREE=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(MAGIC_TREE) -j $(JOBS) --target brakkel_plugin brakkel-host

# The native suites again under AddressSanitizer with UndefinedBehaviorSanitizer, and
# under ThreadSanitizer.
asan: bootstrap
	@$(CONFIGURE) -B build/asan -DBRAKKEL_SANITIZE=address -DBRAKKEL_TEST_TAG=asan >/dev/null
	@cmake --build build/asan -j $(JOBS)

tsan: bootstrap
	@$(CONFIGURE) -B build/tsan -DBRAKKEL_SANITIZE=thread -DBRAKKEL_TEST_TAG=tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS)

# libFuzzer targets, built with clang.
fuzz-build: bootstrap
	@$(CONFIGURE) -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DBRAKKEL_FUZZ=ON -DBRAKKEL_TESTS=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

# One CTest run over every tree, so it ends with one summary.
test: native win32 magic asan tsan fuzz-build
	@printf 'subdirs("native")\nsubdirs("win32")\nsubdirs("magic")\nsubdirs("asan")\nsubdirs("tsan")\nsubdirs("fuzz")\n' \
	  > build/CTestTestfile.cmake
	@cd build && ctest -j $(JOBS) --timeout 900 --output-on-failure; \
	  status=$$?; ../scripts/wine-run --stop; exit $$status

demo: native win32
	@bash scripts/demo

# dist/Brakkel-<version>-win32.zip and dist/brakkel-<version>-linux-x86_64.tar.gz.
dist: native win32
	@bash scripts/dist

# Speed, measured natively; never part of make test. The peers that bench-compare and the
# whole-file render measure us against are installed first (scripts/bootstrap-bench.sh), so
# the build finds the LADSPA header. Run it on an otherwise idle machine.
bench:
	@bash scripts/bootstrap-bench.sh
	@$(MAKE) --no-print-directory native
	@$(NATIVE)/bench-process
	@$(NATIVE)/bench-subnormal
	@$(NATIVE)/bench-compare
	@$(NATIVE)/bench-editor
	@bash bench/compare/render-file.sh $(NATIVE)

# bench-compare's table for the DLL under Wine (our rows; the peers are Linux libraries),
# and the editor's timings in a real window.
bench-wine: win32
	@scripts/wine-run $(WIN32)/bench-compare.exe && scripts/wine-run $(WIN32)/bench-editor.exe; \
	  status=$$?; scripts/wine-run --stop; exit $$status

# The LV2 bundle into the first folder of LV2_PATH, or ~/.lv2 when it is not set.
install-lv2: native
	@bash scripts/install-lv2 $(NATIVE)/brakkel.lv2

# lilv's lv2bench over the LV2 bundle beside mda Degrade, every mode (bench/lv2).
bench-lv2:
	@bash scripts/bootstrap-bench.sh
	@$(MAKE) --no-print-directory native
	@bash bench/lv2/lv2bench.sh $(NATIVE)

clean:
	rm -rf build out dist

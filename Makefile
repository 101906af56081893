# Brakkel: `make demo` and `make test` are all a newcomer needs.
NATIVE := build/native
WIN32 := build/win32
JOBS ?= $(shell nproc)

.PHONY: all bootstrap native win32 test demo clean

all: native win32

bootstrap:
	@bash scripts/bootstrap.sh

native: bootstrap
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBRAKKEL_WIN32_TREE=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

win32: bootstrap
	@cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/i686-w64-mingw32.cmake >/dev/null
	@cmake --build $(WIN32) -j $(JOBS)

# One CTest run over both trees, so it ends with one summary.
test: native win32
	@printf 'subdirs("native")\nsubdirs("win32")\n' > build/CTestTestfile.cmake
	@cd build && ctest -j $(JOBS) --timeout 900 --output-on-failure; \
	  status=$$?; ../scripts/wine-run --stop; exit $$status

demo: native win32
	@bash scripts/demo

clean:
	rm -rf build out

# Front door: run, test, bench, fuzz, install, clean. Everything goes through CMake.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE   ?= cmake
# Installs the Debian packages a target needs when they are missing (nothing when present).
SETUP   ?= tools/setup.sh

.PHONY: all run test bench fuzz install clean

all:
	@$(SETUP) build
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOR_TESTS=OFF
	$(CMAKE) --build build -j $(JOBS)

# Starts the program on the bundled sample databases.
run: all
	./build/veldor -Pbuild/sample

# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test.
test:
	@$(SETUP) test
	$(CMAKE) -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELDOR_SANITIZE=ON -DVELDOR_TESTS=ON -DVELDOR_WERROR=ON
	$(CMAKE) --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	bench/run.sh

fuzz:
	tests/fuzz/run.sh

# Installs veldor, veldor-data, their manual pages and their bash completion under PREFIX
# (make install PREFIX=$HOME/.local); DESTDIR stages the tree elsewhere, as packagers do.
install:
	@$(SETUP) build
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	$(CMAKE) --build build -j $(JOBS)
	DESTDIR="$(DESTDIR)" $(CMAKE) --install build --prefix "$(PREFIX)"

clean:
	rm -rf build build-test build-bench build-fuzz

# Front door: run, test, bench, fuzz, install, clean. Everything goes through CMake.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
CMAKE   ?= cmake

.PHONY: all run test bench fuzz install clean

all:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOR_TESTS=OFF
	$(CMAKE) --build build -j $(JOBS)

# Starts the program on the bundled sample databases.
run: all
	./build/veldor -Pbuild/sample

# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
test:
	$(CMAKE) -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVELDOR_SANITIZE=ON -DVELDOR_TESTS=ON
	$(CMAKE) --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@if [ -x bench/run.sh ]; then bench/run.sh; else echo "no benchmarks yet"; fi

fuzz:
	@if [ -x tests/fuzz/run.sh ]; then tests/fuzz/run.sh; else echo "no fuzz targets yet"; fi

install:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	$(CMAKE) --build build -j $(JOBS)
	$(CMAKE) --install build

clean:
	rm -rf build build-test build-bench build-fuzz

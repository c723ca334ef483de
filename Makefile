# The project's commands. Each one installs what is missing first.
.PHONY: bootstrap run test test-release test-tsan bench fuzz screenshots package test-package clean

bootstrap:
	@scripts/bootstrap

run: bootstrap
	cmake --preset release
	cmake --build --preset release --target taplab
	build/release/app/taplab

test: bootstrap
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The optimised build with warnings as errors and every test (CI runs it too).
test-release: bootstrap
	cmake --preset release-tests
	cmake --build --preset release-tests
	ctest --preset release-tests

# ThreadSanitizer over what runs threads: the links and their handles, the
# trace and its watcher, several readers in one taplab-run (CI runs it too).
test-tsan: bootstrap
	cmake --preset tsan
	cmake --build --preset tsan
	scripts/run-tsan-tests build/tsan

bench: bootstrap
	cmake --preset release
	cmake --build --preset release
	scripts/run-benchmarks build/release

fuzz: bootstrap
	cmake --preset fuzz
	cmake --build --preset fuzz
	mkdir -p build/fuzz/corpus build/fuzz/card_corpus build/fuzz/exchange_corpus build/fuzz/telnet_corpus build/fuzz/key_file_corpus build/fuzz/command_file_corpus build/fuzz/card_image_corpus
	build/fuzz/reader/fuzz/frame_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/corpus
	build/fuzz/reader/fuzz/card_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/card_corpus
	build/fuzz/reader/fuzz/exchange_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/exchange_corpus
	build/fuzz/reader/fuzz/telnet_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/telnet_corpus
	build/fuzz/keys/fuzz/key_file_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/key_file_corpus
	build/fuzz/engines/fuzz/command_file_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/command_file_corpus
	build/fuzz/common/fuzz/card_image_seeds build/fuzz/card_image_corpus
	build/fuzz/common/fuzz/card_image_fuzzer -max_len=65537 -max_total_time=$${FUZZ_SECONDS:-60} build/fuzz/card_image_corpus

screenshots: bootstrap
	scripts/take-screenshots build/release

# The Debian package, in build/package: the program, the library, the tools, their manual pages.
package: bootstrap
	cmake --preset package
	cmake --build --preset package
	cd build/package && cpack

# The package built and checked: its contents, its dependencies, its programs run from an extracted tree.
test-package: package
	scripts/check-package build/package

clean:
	rm -rf build

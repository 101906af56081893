// brakkel-host: a command-line host for plug-in libraries of this ABI.
#include <stdio.h>
#include <string.h>

#include "app/Commands.h"

namespace app {

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"info", "info PLUGIN [SETTINGS]",
       "show what a plug-in announces: descriptor, texts, parameters, programs",
       "Prints the descriptor fields, flags, product and vendor texts, every parameter\n"
       "(name, display with label, normalised value) and every program name. With settings,\n"
       "the parameters are shown after applying them: 'info P --bits 8' shows where\n"
       "--bits 8 lands.\n",
       runInfo},
      {"process", "process PLUGIN IN OUT [SETTINGS] [--block N] [--adding] [--encoding E]",
       "render an audio file through a plug-in",
       "Reads IN, runs it through the plug-in block by block and writes OUT. Mono files\n"
       "are fed to both inputs and written back mono. OUT keeps IN's format unless its\n"
       "extension names another file type or --encoding asks for other samples. OUT\n"
       "appears only when complete: on any error it is left as it was.\n"
       "  --block N           frames per block, 1..1048576 (default 512)\n"
       "  --adding            use the adding process entry instead of the replacing one\n"
       "  --encoding E        output samples: pcm16, pcm24, pcm32 or float\n"
       "Prints one line: frames, seconds of audio, time taken and the realtime factor.\n"
       "A progress bar appears on stderr for files of 30 s or more when it is a terminal.\n",
       runProcess},
  };
  return table;
}

}  // namespace app

namespace {

void printUsage(FILE* to) {
  fprintf(to, "usage: brakkel-host COMMAND ARGS...   (brakkel-host COMMAND --help for more)\n\n");
  for (const app::Command& c : app::commands()) {
    fprintf(to, "  %s\n      %s\n", c.synopsis, c.summary);
  }
  fprintf(to, "\nSETTINGS:\n%s", app::settingsHelp().c_str());
}

void printCommandHelp(const app::Command& c) {
  printf("usage: brakkel-host %s\n\n%s\nSETTINGS:\n%s", c.synopsis, c.details,
         app::settingsHelp().c_str());
}

bool asksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printUsage(stderr);
    return app::kExitUsage;
  }
  if (asksForHelp(args[0]) || args[0] == "help") {
    if (args.size() > 1) {
      for (const app::Command& c : app::commands()) {
        if (args[1] == c.name) {
          printCommandHelp(c);
          return 0;
        }
      }
    }
    printUsage(stdout);
    return 0;
  }
  for (const app::Command& c : app::commands()) {
    if (args[0] != c.name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
      if (asksForHelp(arg)) {
        printCommandHelp(c);
        return 0;
      }
    }
    return c.run(rest);
  }
  return app::reportError("unknown command \"" + args[0] + "\" (see brakkel-host --help)",
                          app::kExitUsage);
}

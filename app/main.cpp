// brakkel-host: a command-line host for plug-in libraries of this ABI.
#include <stdio.h>
#include <string.h>

#include "app/Commands.h"
#include "app/hostlib/AudioFile.h"

namespace app {

// Each entry gives a command's name, its synopsis, a one-line summary, its full help text and the
// function that runs it; main() matches the first argument against the name.
const std::vector<Command>& commands() {
  // Built once on the first call and shared by main() and both help printers. Continuation lines
  // of a synopsis carry 20 spaces, the length of printCommandHelp's "usage: " prefix with the
  // program name, so they line up under the command name.
  static const std::vector<Command> table = {
      {"info", "info PLUGIN [SETTINGS]",
       "show what a plug-in announces: descriptor, texts, parameters, programs",
       "Prints the descriptor fields, flags, product and vendor texts, every parameter\n"
       "(name, display with label, normalised value) and every program name. With settings,\n"
       "the parameters are shown after applying them: 'info P --bits 8' shows where\n"
       "--bits 8 lands.\n",
       runInfo},
      {"process", "process PLUGIN IN OUT [SETTINGS] [--block N] [--adding] [--encoding E]\n"
       "                    [--automation FILE]",
       "render an audio file through a plug-in",
       "Reads IN, runs it through the plug-in block by block and writes OUT. Mono files\n"
       "are fed to both inputs and written back mono. OUT's extension picks its file\n"
       "type (IN's when it has none); its samples are --encoding's when given, else IN's\n"
       "where the type can hold them, else the type's own (see the list below). OUT\n"
       "appears only when complete: on any error or interrupt it is left as it was. It\n"
       "must be absent or a regular file we may write: a link is followed and the file\n"
       "it leads to is written, an existing file keeps its permissions; a directory,\n"
       "FIFO or device is refused before any work. A WAV whose samples pass 4 GiB is\n"
       "written as RF64 natively and refused by the Windows build.\n"
       "  --block N           frames per block, 1..1048576 (default 512)\n"
       "  --adding            use the adding process entry instead of the replacing one\n"
       "  --encoding E        output samples: pcm16, pcm24, pcm32 or float\n"
       "  --automation FILE   parameter changes at frames, as 'editor --play' records them\n"
       "                      (one 'FRAME PARAMETER VALUE' a line; see the README); a block\n"
       "                      is split where a change falls inside it\n"
       "Prints one line: frames, seconds of audio, time taken and the realtime factor.\n"
       "A progress bar appears on stderr for files of 30 s or more when it is a terminal.\n",
       runProcess},
      {"editor",
       "editor PLUGIN [SETTINGS] [--knob-mode 0|1|2] [--no-wheel-forward] [--snapshot FILE.png]\n"
       "                    [--play IN [--loop] [--record OUT] [--automation FILE]\n"
       "                     [--device NAME] [--block N]] [--list-devices]",
       "open a plug-in's editor in a window, or take a snapshot of it",
       "Opens the editor in a window of its own (Windows), sized to the editor and titled\n"
       "with the product's name, with the settings applied first. Idle calls come every\n"
       "50 ms; the mouse wheel over the window reaches the editor (the host hands it on,\n"
       "and the editor's own window takes it). What the editor tells the host (parameter\n"
       "changes, drags beginning and ending, idle requests) is shown on stderr. Closing\n"
       "the window closes the editor and prints the values it ended with as settings\n"
       "'process' takes, e.g. --mode III --bits 7 --divider 5 --mix 80.\n"
       "  --knob-mode 0|1|2   how knobs follow a drag: 0 and 1 circular, 2 linear\n"
       "  --no-wheel-forward  hand no wheel turns on to the editor, as some hosts do not\n"
       "  --snapshot FILE     write the editor as a PNG after its first paint and one idle\n"
       "                      call, then close (the only mode of the native build, which\n"
       "                      draws headless)\n"
       "  --play IN           play IN through the plug-in to the sound card while the\n"
       "                      editor is open; changes are heard at the next block; the\n"
       "                      status line shows the position and any dropouts\n"
       "  --loop              start IN again at its end (otherwise play stops there)\n"
       "  --record OUT        write what was sent to the sound card, typed as process\n"
       "                      types OUT\n"
       "  --automation FILE   write every change made while playing, with the starting\n"
       "                      settings: 'process --automation FILE' renders OUT again\n"
       "  --device NAME       the sound output (default: the system's default)\n"
       "  --list-devices      list the sound outputs --device takes\n"
       "  --block N           frames per block while playing, 1..8192 (default 256)\n",
       runEditor},
      {"validate", "validate PLUGIN [--seed N] [--only NAME[,NAME...]] [--timeout SECONDS]",
       "check that a plug-in survives what hosts do to it",
       "Runs the checks a host's validator runs, each in a process of its own, so that a\n"
       "crash or a hang is that check's failure. Prints one line per check: PASS with what\n"
       "it covered, FAIL with the first failing sample or value and the command that\n"
       "repeats it, or SKIP with the reason. Exit status 0 when no check failed.\n"
       "  --seed N            seed of everything random (default: a fresh one, printed)\n"
       "  --only NAMES        run only these checks, comma-separated; a group's name\n"
       "                      (invariance, fpstate) runs each of its parts\n"
       "  --timeout SECONDS   a check still running then has hung (default 300)\n"
       "Checks:\n"
       "  entry       a declining host gets null; 200 create/destroy cycles leave no heap\n"
       "              (and on Windows no GDI or USER objects) behind\n"
       "  requests    every request -1..200 with zero arguments; bad indices\n"
       "  parameters  0, 1, -0.001, 1.001, a subnormal, NaN, +-Inf, +-1e30\n"
       "  programs    programs -1, count, INT32_MAX, INT32_MIN ignored; names fit 65 bytes\n"
       "  grid        13 rates x 7 block sizes x every program x random settings\n"
       "  recovery    finite again within one hold period after NaN, Inf, 1e30\n"
       "  invariance.split     any split of the frames into calls equals one call\n"
       "  invariance.adding    adding equals replacing plus what was there\n"
       "  invariance.in-place  in place equals separate buffers\n"
       "  subnormals  no subnormal output, whatever comes in\n"
       "  fpstate.restore     processing gives the host's floating-point state back\n"
       "  fpstate.samples     the same samples whatever the host's rounding and flushing\n"
       "  fpstate.entries     the other entries leave the state's control bits alone\n"
       "  threads     processing while automating and switching programs\n"
       "  instances   64 instances on 8 threads each match a single instance\n"
       "  reload      unload and reload the library 20 times\n"
       "  editor-cycles      500 editor open/idle/close cycles while other threads process\n"
       "                     and automate leave no heap (on Windows no GDI or USER objects)\n"
       "  editor-requests    editor requests out of order and with hostile arguments\n"
       "  editor-automation  100 000 hostile values while the editor idles; it then shows\n"
       "                     clean values as a fresh one does, entries' texts terminated\n"
       "  editor-input       presses and typed texts keep parameters within 0..1\n",
       runValidate},
  };
  // Returned by reference, so callers walk the one static table in the order listed.
  return table;
}

}  // namespace app

namespace {

// Goes to stderr when no arguments came, a usage error, and to stdout when help was asked for, so
// requested help can be piped.
void printUsage(FILE* to) {
  fprintf(to, "usage: brakkel-host COMMAND ARGS...   (brakkel-host COMMAND --help for more)\n\n");
  for (const app::Command& c : app::commands()) {
    // Two lines per command: the synopsis indented two spaces, then the summary indented six.
    fprintf(to, "  %s\n      %s\n", c.synopsis, c.summary);
  }
  // The settings list comes once after all commands, since several commands take the same
  // settings.
  fprintf(to, "\nSETTINGS:\n%s", app::settingsHelp().c_str());
}

void printCommandHelp(const app::Command& c) {
  // details ends in a newline, so each section printed after it starts with a blank line of its
  // own.
  printf("usage: brakkel-host %s\n\n%s", c.synopsis, c.details);
  // Only synopses mentioning SETTINGS get the settings list: here info, process and editor, not
  // validate.
  if (strstr(c.synopsis, "SETTINGS")) printf("\nSETTINGS:\n%s", app::settingsHelp().c_str());
  // The run function identifies the process command, so the file-types list that OUT's extension
  // and --encoding draw on follows only its help.
  if (c.run == app::runProcess) printf("\n%s", app::fileTypesHelp().c_str());
}

// Both spellings count in the first position and anywhere after a command name.
bool asksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is dropped, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printUsage(stderr);
    return app::kExitUsage;
  }
  // 'help NAME', '--help NAME' and '-h NAME' print that command's help; an unknown NAME or none
  // gives the full usage on stdout with status 0.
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
  // This name is matched before the table and is not in it, so it appears in no help text; the
  // arguments after it go to runValidateCheck() unchanged.
  if (args[0] == app::validateChildCommand()) {
    return app::runValidateCheck(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  for (const app::Command& c : app::commands()) {
    if (args[0] != c.name) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Any later argument equal to --help or -h prints this command's help and runs nothing,
    // wherever it stands.
    for (const std::string& arg : rest) {
      if (asksForHelp(arg)) {
        printCommandHelp(c);
        return 0;
      }
    }
    // The command's function gets the arguments after the command name and its result is the exit
    // status: 'process P in.wav out.wav' passes {P, in.wav, out.wav}.
    return c.run(rest);
  }
  // Reached only when no command name matched; the return value of reportError() is the exit
  // status.
  return app::reportError("unknown command \"" + args[0] + "\" (see brakkel-host --help)",
                          app::kExitUsage);
}

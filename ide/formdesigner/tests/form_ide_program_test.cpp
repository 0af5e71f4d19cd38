// The staged IDE with form files, driven through the step file as a person would: the example
// form runs with F5 and prints its GUI calls into the debug output; an old form file opened
// with File > Open asks the version question, opens nothing after No and a source after Yes.
#include <gtest/gtest.h>

#include <string>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw {
namespace {

// Tests the staged IDE as a separate process. A test joins step lines into one script, the fixture
// writes it to a file and starts the IDE on it, and after the exit the test reads back the dumps,
// logs and saved sources that the steps wrote. The expectations therefore judge files on disk, not
// the live program. The IDE works on copies of the example sources in temporary folders, while its
// dumps go to one fixed folder in the build tree, where tests keep apart by file name. Two tests
// need an X display and are skipped without it; the others run offscreen.
std::string read(const std::string& path) {
  std::string text;
  os::readFile(path, text);
  return text;
}

// GoogleTest builds a new fixture object for each test, so the temporary folders belong to one
// test, while out_ is the same path for all of them and is not emptied here. A new test needs file
// names of its own in it.
class FormIde : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::string(TW_BINARY_DIR) + "/ide/formdesigner/ide";
    os::createFolderChain(out_);
    os::createFolderChain(home_ / "config/tarnwick");
    // The preferences have to be in the config folder before the IDE starts, since run only passes
    // that folder on. Asking for a free loopback port keeps the run off a fixed port that another
    // process may hold.
    test::writeBytes(home_ / "config/tarnwick/Tarnwick.prefs",
                     "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n");
    const std::string examples = std::string(TW_SOURCE_DIR) + "/examples/forms/";
    test::writeBytes(src_ / "demo.twf", test::readBytes(examples + "demo.twf"));
    test::writeBytes(src_ / "main.tw", test::readBytes(examples + "main.tw"));
    // The 6.10 in the first line is the version the tests look for in the question, and the file
    // name is what they search for in a window dump to learn whether the source was opened.
    test::writeBytes(src_ / "old610.twf", "; Form Designer for Quorvel - 6.10\r\n\r\nOpenWindow(0, 0, 0, 100, 100, \"Old\")\r\n");
  }
  // Writes the script and runs the IDE to its end. The wait line put in front holds the steps back
  // until window 2 shows the program's title, and close is added last unless the script quits by
  // itself. The parts are simply joined, so steps must end in a line break or close would run into
  // the last step.
  os::ProcessResult run(const std::string& steps, std::vector<std::string> files, bool xvfb, bool closeAtEnd = true) {
    const std::string file = home_ / "steps";
    test::writeBytes(file, "wait-text 2 60000 Tarnwick 4.00 (\n" + steps + (closeAtEnd ? "close\n" : ""));
    test::IdeLaunch launch{home_ / "config", home_ / "data", file, {"/NOEXT"}, xvfb, "1600x1000x24", xvfb};
    // The sources to open follow the switch on the command line, in the order the test gave them;
    // an empty list starts the IDE without a file.
    launch.arguments.insert(launch.arguments.end(), files.begin(), files.end());
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    // Four minutes for the whole process, start-up and every wait in the script included, so a
    // script with more long waits may need a higher limit.
    o.timeoutMs = 240000;
    // Programs that honour TMPDIR put their scratch files into this test's own folder instead of
    // the one shared by the machine.
    o.setEnvironment.push_back({"TMPDIR", tmp_.path()});
    return os::runProcess(o);
  }
  test::TempFolder home_, tmp_, src_;
  std::string out_;
};

TEST_F(FormIde, TheExampleFormRunsAndAnOldFormAsksFirst) {
  // The skip leaves the test body at once, so neither of the two IDE runs below is started without
  // a display.
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  // The output window is dumped only after the form's last line, Quit chosen, has appeared there;
  // a dump taken right after OpenWindow( could miss the button line checked below.
  os::ProcessResult r = run("key F5\n"
                            "wait-text 100000 90000 OpenWindow(\n"
                            "wait-text 100000 20000 Quit chosen\n"
                            "dump 100000 " + out_ + "/output.txt\n"
                            "grab 100000 " + out_ + "/form-output.png\n"
                            "grab 2 " + out_ + "/form-main.png\n",
                            {src_ / "main.tw"}, true);
  // An assertion and not an expectation: the output folder may still hold files of an earlier run,
  // and going on after a failed run would judge those.
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string output = read(out_ + "/output.txt");
  // The dump writes a quote inside a text as a backslash and a quote, so the title is looked for
  // as \"All kinds\" with the backslashes in place.
  EXPECT_NE(output.find("OpenWindow(0, 0, 0, 850, 599, \\\"All kinds\\\", 15)"), std::string::npos) << output;
  EXPECT_NE(output.find("Button pressed"), std::string::npos) << output;

  // The same file is opened twice, first with 7, the No, and then with 6, the Yes. Answers are set
  // before command 1 because the file choice and the question come up while that command runs. The
  // operator / binds tighter than +, so src_ / "old610.twf" becomes a full path before the strings
  // are joined. Just the accepted half can wait for the name; after a No there is nothing to wait
  // for.
  r = run("answer 7 " + out_ + "/declined.log\n"
          "answer-file " + src_ / "old610.twf" + "\n"
          "command 1\n"
          "dump 2 " + out_ + "/declined.txt\n"
          "answer 6 " + out_ + "/accepted.log\n"
          "answer-file " + src_ / "old610.twf" + "\n"
          "command 1\n"
          "wait-text 2 20000 old610.twf\n"
          "dump 2 " + out_ + "/accepted.txt\n"
          "grab 2 " + out_ + "/form-old-opened.png\n",
          {}, true);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string declined = read(out_ + "/declined.txt"), accepted = read(out_ + "/accepted.txt");
  EXPECT_EQ(declined.find("old610.twf"), std::string::npos) << declined;
  EXPECT_NE(accepted.find("\"old610.twf\""), std::string::npos) << accepted;
  // The logged question shows that the source stayed closed because No was answered, and not
  // because the open never got as far as asking.
  EXPECT_NE(read(out_ + "/declined.log").find("(6.10)"), std::string::npos);
}

// Offscreen: the question's own text, as the message box shows it.
TEST_F(FormIde, TheVersionQuestionNamesTheVersion) {
  // The false at the end chooses the offscreen run, which is why this test has no skip for
  // xvfb-run and openbox.
  const os::ProcessResult r = run("answer 7 " + out_ + "/question.log\n"
                                  "answer-file " + src_ / "old610.twf" + "\n"
                                  "command 1\n"
                                  "dump 2 " + out_ + "/offscreen.txt\n",
                                  {}, false);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string log = read(out_ + "/question.log");
  // A log entry is the box's title, a tab and the text, with line breaks written as a backslash
  // and an n. The doubled backslashes in the literal match those two characters, and a question
  // thus takes one line of the log.
  EXPECT_NE(log.find("Tarnwick\tThis file was created with an older version of the designer (6.10).\\nBackward "
                     "compatibility may be affected if upgraded.\\nDo you want to continue?"),
            std::string::npos)
      << log;
  EXPECT_EQ(read(out_ + "/offscreen.txt").find("old610.twf"), std::string::npos);
}

// Offscreen: the Form menu's New Form opens the design view; its view switch shows the
// writer's text with Return and the Tabs bound to the editor, and reads it back unbound.
TEST_F(FormIde, NewFormOpensTheDesignViewAndTheSwitchGoesBothWays) {
  const std::string o = out_ + "/new-";
  // Command 48 is New Form and 49 the view switch. Dumps are taken in the design view, in the code
  // view and after the return, so the three states can be compared. The last answer is set ahead
  // of the close that run adds, where the question about the changed form comes up.
  const os::ProcessResult r = run("command 48\n"
                                  "wait-text 2 20000 <New Form>\n"
                                  "dump 2 " + o + "design.txt\n"
                                  "dump-form " + o + "design-form.txt\n"
                                  "command 49\n"
                                  "dump 2 " + o + "code.txt\n"
                                  "dump-editor " + o + "code-editor.txt\n"
                                  "dump-form " + o + "code-form.txt\n"
                                  "command 49\n"
                                  "dump 2 " + o + "back.txt\n"
                                  "dump-form " + o + "back-form.txt\n"
                                  "answer 7 " + o + "close.log\n",  // the shown code counts as a change
                                  {}, false);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string design = read(o + "design.txt"), code = read(o + "code.txt"), back = read(o + "back.txt");
  EXPECT_NE(design.find("\"<New Form>\""), std::string::npos) << design;
  EXPECT_NE(design.find("back 9eba9e image 0 selected"), std::string::npos) << design;
  // Cuts one line out of a dump, from start to the line break. Without a match it gives an empty
  // string, and on a last line without a break the huge count from npos - at is clipped by substr
  // to the end of the text.
  auto line = [](const std::string& dump, const std::string& start) {
    const size_t at = dump.find(start);
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
  };
  // Container 21 holds the design view: it is visible at first, hidden while the code shows and
  // visible again after the second switch. The middle check also proves that the line is in the
  // dump, since it needs a word from it.
  EXPECT_EQ(line(design, "container 21 ").find("hidden"), std::string::npos) << design;
  EXPECT_NE(line(code, "container 21 ").find("hidden"), std::string::npos) << code;
  EXPECT_EQ(line(back, "container 21 ").find("hidden"), std::string::npos) << back;
  const std::string designForm = read(o + "design-form.txt"), codeForm = read(o + "code-form.txt");
  EXPECT_NE(designForm.find("window.name = Window_0\n"), std::string::npos) << designForm;
  // The keys line gives the three editor shortcuts, with -1 for one that is not bound. They are
  // bound in the code view alone, so the design view keeps Return and the Tabs for itself.
  EXPECT_NE(designForm.find("view = design\nkeys = -1 -1 -1\n"), std::string::npos) << designForm;
  EXPECT_NE(codeForm.find("view = code\nkeys = 770 771 772\n"), std::string::npos) << codeForm;
  // Comparing the whole dump covers more than the view: the form went out as text and was read
  // back, and neither a property nor a key binding may differ afterwards.
  EXPECT_EQ(read(o + "back-form.txt"), designForm);
  // A new window takes the preference Variable (on by default): a #QV_Any window.
  EXPECT_NE(read(o + "code-editor.txt").find("Window_0 = OpenWindow(#QV_Any, x, y, width, height, \"\", #QV_Window_SystemMenu)"),
            std::string::npos);
}

// Offscreen: typed code the reader does not take makes leaving the code view ask first (No
// stays with the text and saves nothing, Yes drops it); a save in the code view reads the view back first and
// keeps the file's byte-order mark; a form opened again activates its tab; a form that cannot
// be read leaves no tab.
TEST_F(FormIde, TheCodeViewAsksBeforeDroppingCodeAndASaveKeepsTheMark) {
  const std::string form = src_ / "form.twf", o = out_ + "/views-";
  const std::string golden = read(std::string(TW_SOURCE_DIR) + "/ide/formdesigner/tests/forms/one-button.twf");
  // The three bytes are the UTF-8 byte-order mark. They are put before the golden text here so
  // that the comparison of the saved file at the end shows whether a save keeps them.
  test::writeBytes(form, "\xEF\xBB\xBF" + golden);
  // A folder with a form file's name can be chosen in the file dialog but not read as a file,
  // which gives the case of the failed open.
  os::createFolderChain(src_ / "folder.twf");
  // The typed Debug 1 is the code the reader refuses. The first answer, 7, stays in force for two
  // questions, the one from the view switch and the one from Control+S. After answer 6 the switch
  // drops the line, and a second visit to the code view ends with a save. Last come the two opens,
  // of the form that already has a tab and of the folder.
  const os::ProcessResult r = run("wait-text 2 20000 form.twf\n"
                                  "command 49\n"
                                  "text Debug 1\n"
                                  "key Return\n"
                                  "answer 7 " + o + "no.log\n"
                                  "command 49\n"
                                  "dump-form " + o + "no.txt\n"
                                  "key Control+S\n"
                                  "dump 2 " + o + "no-save.txt\n"
                                  "dump-editor " + o + "no-editor.txt\n"
                                  "answer 6 " + o + "yes.log\n"
                                  "command 49\n"
                                  "dump-form " + o + "yes.txt\n"
                                  "command 49\n"
                                  "key Control+S\n"
                                  "dump-form " + o + "saved.txt\n"
                                  "answer-file " + form + "\n"
                                  "command 1\n"
                                  "answer 7 " + o + "unreadable.log\n"
                                  "answer-file " + src_ / "folder.twf" + "\n"
                                  "command 1\n"
                                  "dump 2 " + o + "tabs.txt\n",
                                  {form}, false);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_NE(read(o + "no.log").find("1 statements of the code are not part of the form design"), std::string::npos)
      << read(o + "no.log");
  EXPECT_NE(read(o + "no.txt").find("view = code\n"), std::string::npos);
  EXPECT_NE(read(o + "no-editor.txt").find("Debug 1"), std::string::npos);
  // Finds the second line break, and so a second question in the log. If there is no break at all,
  // npos + 1 wraps to 0, the search runs again from the start and finds nothing, and the check
  // fails as it should.
  EXPECT_NE(read(o + "no.log").find("\n", read(o + "no.log").find("\n") + 1), std::string::npos)
      << "a save in the code view asks too";
  // The star after the name marks unsaved changes, so it must still be there once the save was
  // declined.
  EXPECT_NE(read(o + "no-save.txt").find("\"form.twf*\""), std::string::npos) << "No saves nothing";
  EXPECT_NE(read(o + "yes.txt").find("view = design\n"), std::string::npos);
  // Dropping the code takes away the typed line alone; the button from the golden file is still in
  // the design.
  EXPECT_NE(read(o + "yes.txt").find("gadget.Button_0.rect = 40 40 160 80\n"), std::string::npos);
  // Between the switch to the code view and this dump there was just Control+S, so it is the save
  // that read the code back and returned to the design view.
  EXPECT_NE(read(o + "saved.txt").find("view = design\n"), std::string::npos);
  EXPECT_EQ(read(form), "\xEF\xBB\xBF" + golden);
  const std::string tabs = read(o + "tabs.txt");
  size_t count = 0;
  // The search text has the opening quote but no closing one, so a tab with the star for changes
  // is counted too. A count of 1 means that opening the form again made no second tab.
  for (size_t at = tabs.find("\"form.twf"); at != std::string::npos; at = tabs.find("\"form.twf", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << tabs;
  EXPECT_EQ(tabs.find("folder.twf"), std::string::npos) << tabs;
  EXPECT_NE(read(o + "unreadable.log").find("folder.twf"), std::string::npos);
}

// Offscreen: the canvas popup copies, pastes and deletes through the designer's clipboard
// (another window's menu event is not its), Undo brings the deleted copy back, the Form menu
// duplicates, the Delete key deletes, and the wheel scrolls the
// canvas by 10 pixels a notch once the window is larger than the canvas.
TEST_F(FormIde, ThePopupAndTheWheelWorkOnTheCanvas) {
  const std::string o = out_ + "/popup-";
  // The band from 60,80 to 180,120 makes Button_0. Popup answer 21 copies it and 22 pastes it,
  // command 125 is the popup's delete, and its second number, 3, sends it from another window.
  // Undo restores the copy before command 50 duplicates. The window is made small last, because
  // the wheel has nothing to scroll while the canvas shows the whole form.
  const os::ProcessResult r = run("command 48\n"
                                  "wait-text 2 20000 <New Form>\n"
                                  "mouse-press 2 22 60 80\n"
                                  "mouse-move 2 22 180 120\n"
                                  "mouse-release 2 22 180 120\n"
                                  "answer-menu 21\n"
                                  "right-click 2 22 100 100\n"
                                  "answer-menu 22\n"
                                  "right-click 2 22 400 300\n"
                                  "dump-form " + o + "pasted.txt\n"
                                  "answer-menu 999\n"
                                  "right-click 2 22 100 100\n"
                                  "command 125 3\n"
                                  "dump-form " + o + "other-window.txt\n"
                                  "command 125\n"
                                  "dump-form " + o + "deleted.txt\n"
                                  "key Control+Z\n"
                                  "mouse-press 2 22 100 100\n"
                                  "mouse-release 2 22 100 100\n"
                                  "command 50\n"
                                  "dump-form " + o + "duplicated.txt\n"
                                  "key Delete\n"
                                  "dump-form " + o + "delete-key.txt\n"
                                  "size-window 2 700 380\n"
                                  "pause 300\n"
                                  "wheel 2 22 200 150 -2\n"
                                  "dump-form " + o + "wheel.txt\n"
                                  "answer-menu 0\n"
                                  "answer 7 " + o + "close.log\n",
                                  {}, false);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string pasted = read(o + "pasted.txt"), deleted = read(o + "deleted.txt");
  // The paste was asked for at 400,300, yet the copy lies at 40,40 like its source: the place of
  // the click does not move it.
  EXPECT_NE(pasted.find("gadget.Button_0_Copy1.rect = 40 40 160 80\n"), std::string::npos) << pasted;
  EXPECT_NE(pasted.find("selected = Button_0_Copy1\n"), std::string::npos) << pasted;
  // A menu event of another window is not the popup's.
  EXPECT_NE(read(o + "other-window.txt").find("gadget.Button_0_Copy1.rect"), std::string::npos);
  // Only the copy may be gone. Both buttons cover the same rectangle, so a delete that went by
  // place instead of selection could take the wrong one.
  EXPECT_EQ(deleted.find("Button_0_Copy1"), std::string::npos) << deleted;
  EXPECT_NE(deleted.find("gadget.Button_0.rect"), std::string::npos) << deleted;
  const std::string duplicated = read(o + "duplicated.txt");
  // The copy is there again through Undo, and the duplicate lies directly below with the same
  // size: the height is 40, so 40 to 80 becomes 80 to 120.
  EXPECT_NE(duplicated.find("gadget.Button_0_Copy1.rect = 40 40 160 80\n"), std::string::npos) << duplicated;
  EXPECT_NE(duplicated.find("gadget.Button_0_2.rect = 40 80 160 120\n"), std::string::npos) << duplicated;
  // The duplicate is the selected gadget after command 50, so the Delete key takes it without
  // another click.
  EXPECT_EQ(read(o + "delete-key.txt").find("Button_0_2"), std::string::npos);
  // Two notches down at 10 pixels each give 20, and the horizontal place stays at 0.
  EXPECT_NE(read(o + "wheel.txt").find("scroll = 0 20\n"), std::string::npos) << read(o + "wheel.txt");
}

// As a person: a band drawn on the canvas makes a Button, its body is dragged, Undo puts it
// back, the code view shows and goes, F5 runs the form and Control+S saves it as drawn.
TEST_F(FormIde, ADrawnButtonIsMovedUndoneRunAndSaved) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run and openbox are needed";
  const std::string form = src_ / "form.twf", o = out_ + "/button-";
  test::writeBytes(form, test::readBytes(std::string(TW_SOURCE_DIR) + "/ide/formdesigner/tests/forms/empty.twf"));
  // The drags have a move between their ends, as a mouse would send it. Undo comes before the code
  // view, the run and the save, so these work with the button as first drawn. Command 17 quits the
  // IDE, hence the false for closeAtEnd: there is no window left for a close.
  const os::ProcessResult r = run("wait-text 2 20000 form.twf\n"
                                  "mouse-press 2 22 60 80\n"
                                  "mouse-move 2 22 100 95\n"
                                  "mouse-move 2 22 180 120\n"
                                  "mouse-release 2 22 180 120\n"
                                  "dump-form " + o + "drawn.txt\n"
                                  "grab 2 " + o + "drawn.png\n"
                                  "mouse-press 2 22 100 100\n"
                                  "mouse-move 2 22 120 110\n"
                                  "mouse-move 2 22 140 120\n"
                                  "mouse-release 2 22 140 120\n"
                                  "dump-form " + o + "moved.txt\n"
                                  "grab 2 " + o + "moved.png\n"
                                  "key Control+Z\n"
                                  "dump-form " + o + "undone.txt\n"
                                  "command 49\n"
                                  "grab 2 " + o + "code.png\n"
                                  "command 49\n"
                                  "key F5\n"
                                  "wait-text 100000 90000 ButtonGadget(\n"
                                  "dump 100000 " + o + "output.txt\n"
                                  "key Control+S\n"
                                  "wait-text 2 20000 form.twf\n"
                                  "answer 7 " + o + "quit.log\n"
                                  "command 17\n",
                                  {form}, true, false);
  ASSERT_TRUE(r.ok()) << r.output;
  // Returns the four numbers after the key. The 23 is the length of "gadget.Button_0.rect = " and
  // stands twice, so a longer key needs both changed.
  auto rect = [](const std::string& dump) {
    const size_t at = dump.find("gadget.Button_0.rect = ");
    return at == std::string::npos ? std::string() : dump.substr(at + 23, dump.find('\n', at) - at - 23);
  };
  EXPECT_EQ(rect(read(o + "drawn.txt")), "40 40 160 80");
  // The body was pulled from 100,100 to 140,120, which is 40 to the right and 20 down: 40 40 160
  // 80 becomes 80 60 200 100.
  EXPECT_EQ(rect(read(o + "moved.txt")), "80 60 200 100");
  EXPECT_EQ(rect(read(o + "undone.txt")), "40 40 160 80");
  EXPECT_NE(read(o + "output.txt").find("ButtonGadget("), std::string::npos);
  EXPECT_EQ(read(o + "quit.log"), "");  // quitting asked nothing
  // A byte comparison, so neither the undone drag nor the trip through the code view may leave a
  // trace in the saved file.
  EXPECT_EQ(read(form), read(std::string(TW_SOURCE_DIR) + "/ide/formdesigner/tests/forms/one-button.twf"));

  // The saved form compiles, and a main file that includes it runs its window.
  os::ProcessOptions compile;
  compile.program = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
  compile.arguments = {form};
  // No output path is passed to the compiler; the node step further down picks up tarnwick.js from
  // this same folder.
  compile.workingDirectory = src_.path();
  compile.timeoutMs = 60000;
  const os::ProcessResult c = os::runProcess(compile);
  EXPECT_EQ(c.exitCode, 0) << c.output << c.error;
  // Replaces the example's main.tw that SetUp copied here. The new one just includes the form and
  // calls the procedure that opens its window.
  test::writeBytes(src_ / "main.tw", "XIncludeFile \"form.twf\"\nOpenWindow_0()\n");
  compile.arguments = {src_ / "main.tw", "/DEBUGGER"};
  const os::ProcessResult m = os::runProcess(compile);
  // Asserted because the node run below is only worth judging if this compile wrote the script it
  // loads.
  ASSERT_EQ(m.exitCode, 0) << m.output << m.error;
  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", src_ / "tarnwick.js"};
  node.timeoutMs = 60000;
  const os::ProcessResult run = os::runProcess(node);
  EXPECT_NE(run.output.find("ButtonGadget("), std::string::npos) << run.output << run.error;
}

}  // namespace
}  // namespace tw

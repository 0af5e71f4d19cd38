// Forms built in code for the writer's goldens and the round trips.
#pragma once
#include "formmodel.h"
#include "formwriter.h"

#include <QString>
#include <functional>
#include <random>
#include <vector>

namespace tw::form::test {

FormRecord NewForm(const QString& name = "Window_0");
FormGadget& Add(FormRecord& form, DesignerState& state, int kind, const QString& name, int x, int y, int w, int h);
int AddImage(FormRecord& form, const QString& path, bool isInline = false, bool qvany = false);
FormMenu MenuEntry(int level, const QString& item, const QString& id = {});

struct GoldenCase {
  const char* file;  // in ide/formdesigner/tests/forms
  std::function<FormRecord(DesignerState&)> build;
  WriterOptions options;
};
const std::vector<GoldenCase>& GoldenCases();

QString GoldenPath(const QString& file);
QString ReadGolden(const QString& file);

// A random form that passes ValidateForm and keeps only what its file keeps.
FormRecord RandomForm(std::mt19937& rng, DesignerState& state);
// The fields a form file keeps, one `name = value` line each, ids replaced by names.
QString DumpPersistent(const FormRecord& form);

}  // namespace tw::form::test

#pragma once
#include <QString>
#include <QStringList>
#include <deque>

#include "desktop/shared/PromptService.h"

namespace drivecopy {

// The prompt service of the picture run (--screenshots), where no person
// answers: a question takes the answer queued for it (AnswerNextQuestion),
// else its default button; file choosers return the path set beforehand, and
// message boxes are collected so the run can report them.
class UnattendedPromptService : public PromptService {
 public:
  void SetChosenFile(const QString& path) { chosenFile_ = path; }
  // The answer of the next question, in place of its default button (the
  // overwrite questions default to No).
  void AnswerNextQuestion(DialogButton answer) { answers_.push_back(answer); }
  const QStringList& Messages() const { return messages_; }

  DialogButton AskMessage(QWidget*, DialogType, const QString&, const std::vector<DialogButton>& buttons,
                          std::optional<DialogButton> defaultButton = std::nullopt) override {
    if (!answers_.empty()) {
      const DialogButton answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    return DefaultButtonOf(buttons, defaultButton);
  }
  void ShowMessageBox(QWidget*, const QString& title, const QString& text, MessageBoxIcon) override {
    messages_ << (title.isEmpty() ? text : title + ": " + text);
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const FileChoice&) override { return Chosen(); }
  std::optional<QString> ChooseOpenFile(QWidget*, const FileChoice&) override { return Chosen(); }

 private:
  std::optional<QString> Chosen() const {
    if (chosenFile_.isEmpty()) return std::nullopt;
    return chosenFile_;
  }

  QString chosenFile_;
  std::deque<DialogButton> answers_;
  QStringList messages_;
};

}  // namespace drivecopy

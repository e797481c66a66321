#pragma once
// The "Gathers" page: the shot records, one shot gather at a time, to be
// seen and picked by hand.
//
//  - Traces against signed offset or channel, time downward, as wiggles,
//    variable area or a grey image, after the display processing of
//    records/trace_processing.h (band-pass, per-trace normalisation or AGC,
//    gain, clip). The processing is for the eye only: picks are times.
//  - Picks as marks on their traces (automatic: red crosses, manual: blue
//    circles) with their uncertainty as a bar of ± one standard deviation;
//    the current trace's pick is framed. After a run the times the model
//    predicts for the traces of the shot are drawn as a green line.
//  - A plan view of every shot and receiver, the shown shot and its
//    receivers highlighted: the geometry as it stands before picking.
//  - Positions from the headers, a geometry file ("Geometry") or a
//    survey of the line ("Positions", records/survey_geometry.h); the time
//    shift of the shown shot's file and the delay sign of every file, each
//    change an undoable command that moves the picks with their traces.
//  - "Read picks...": a .sgt file of picks (saved here, or a person's) laid
//    onto the traces by position (records/pick_matching.h), one command.
//
// Mouse: a click sets the pick of the nearest trace at the clicked time, a
// drag sets the picks of every trace it crosses along the straight line
// from where it started to where it ends, Shift + drag along a trace sets
// its pick to the middle of the dragged time range and its uncertainty to
// half its length. The right (or middle) button drags the view, the wheel
// zooms (Ctrl: time only, Shift: traces only), a right double click or Home
// shows the whole gather.
// Keys: Left/Right choose the current trace, Up/Down move its pick by one
// sample (Shift: 10, Ctrl: 100), + and - widen and narrow its uncertainty
// by one sample, Delete removes it, Page Up/Page Down show the previous and
// the next shot. Every change of a pick is a command on the page's undo
// stack (Ctrl+Z, Ctrl+Shift+Z); undoing it shows its shot again.
//
// Drawing stays within the plot's pixel count (gather_traces.h), so the
// page stays fluid with thousands of traces; a new shot keeps the zoom.

#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/pick_table.h"
#include "records/record_settings.h"
#include "records/shot_record.h"
#include "records/survey_geometry.h"
#include "records/trace_processing.h"
#include "survey/model.h"
#include "survey/settings.h"
#include "survey/sgt_file.h"
#include "survey/survey.h"
#include "ui/gather_traces.h"

class QCheckBox;
class QComboBox;
class QCPErrorBars;
class QCPGraph;
class QCPCurve;
class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QUndoStack;

namespace stratovel {

class Dialogs;
class EqualAspectPlot;

enum class GatherAxis { Offset, Channel };

class GatherPage : public QWidget {
  Q_OBJECT

 public:
  explicit GatherPage(Dialogs& dialogs, QWidget* parent = nullptr);
  ~GatherPage() override;

  // A new set of shots with their picks (none: no picks); the undo stack is
  // emptied, the first shot shown, predicted times dropped.
  void SetGathers(std::vector<ShotGather> gathers, std::vector<GatherPicks> picks = {});
  // File > Open shot records: the files chosen in the dialog, read by
  // their format (SEG-2: .dat, .sg2, .seg2 or the file's first bytes).
  // Files that cannot be read are named in one message; the others are
  // shown. True when at least one shot was read.
  bool OpenRecordsCommand();
  bool OpenRecords(const QStringList& paths);
  // "Geometry" > "Read geometry file...": a record settings file (records/record_settings.h) for
  // the records shown and those opened later: the shown records are read
  // again with its positions, time shifts and delay signs. Each pick keeps
  // its place in its trace's samples (it moves with the trace's new time
  // of the first sample); the undo stack is emptied. False (and nothing
  // changed) when the file or a record cannot be read, which is shown.
  bool LoadRecordSettingsCommand();
  bool LoadRecordSettings(const QString& path);
  // "Save geometry file...": the record settings as they stand, with the
  // time shifts and delay signs set on the page, for "Read geometry file..." (or the
  // batch tool's --geometry) to read another day. Positions taken from a
  // survey are not part of them. False when it cannot be written (shown).
  bool SaveRecordSettingsCommand();
  bool SaveRecordSettings(const QString& path);

  // Positions of every shot and receiver from a survey of the line
  // (records/survey_geometry.h): they replace those of the headers and the
  // geometry file, stay when the records are read again, and go when other
  // records are opened. Picks stay on their traces; the plan view and the
  // offsets follow. False (and nothing changed) when the counts differ,
  // which is shown.
  bool TakePositionsFromSurvey(const Survey& survey);
  // The survey loaded in the window (the provider gives it, nullptr: none).
  void SetLoadedSurvey(std::function<const Survey*()> provider) {
    loadedSurvey_ = std::move(provider);
  }
  bool TakePositionsFromLoadedSurvey();
  // A survey file chosen in the open dialog (a .sgt file's time unit asked).
  bool TakePositionsFromSurveyFileCommand();
  bool TakePositionsFromSurveyFile(const QString& path, TimeUnit sgtUnit = TimeUnit::Seconds);

  // "Read picks...": the picks of a .sgt file onto the traces whose source
  // and receiver lie at their positions, as one command; each keeps its
  // time, uncertainty (else "New pick ±") and origin (without an origin
  // column: manual). Picks of other traces stay. False when the file
  // cannot be read or no pick matches a trace (shown); picks that match
  // none are counted in a warning.
  bool ReadPicksCommand();
  bool ReadPicks(const QString& path, TimeUnit sgtUnit = TimeUnit::Seconds);

  // The time shift of a file (ms, added to its times) and the delay sign of
  // every file, as undoable commands (changes of one in a row merge into
  // one command). The picks move with their traces:
  // a pick stays on the same sample, so on the same wavelet. The shift
  // control shows the shown shot's file; the sign control, the shown
  // file's sign, sets it for all files (it replaces the signs a geometry
  // file gave single files).
  void SetTimeShift(const std::string& file, double ms);
  void SetDelaySignOfAllFiles(DelaySign sign);
  const RecordSettings& CurrentRecordSettings() const { return recordSettings_; }

  // Shots read from files hold the samples of about kSampleBudget samples
  // (the shown shot always); the others keep their headers and positions
  // and are read again when shown or picked. Gather(i) may therefore hold
  // traces without samples.
  static constexpr std::size_t kSampleBudget = 64'000'000;  // 256 MB of float samples
  void SetSampleBudget(std::size_t samples) { sampleBudget_ = samples; }
  // Whether shot i holds its samples now.
  bool SamplesLoaded(int index) const {
    const auto g = static_cast<std::size_t>(index);
    return g >= sources_.size() || sources_[g].Loaded;
  }

  // Changes of the picks since the records were opened or the picks last
  // saved with "Save picks...".
  int UnsavedChanges() const;

  int GatherCount() const { return static_cast<int>(gathers_.size()); }
  const ShotGather& Gather(int index) const { return gathers_[static_cast<std::size_t>(index)]; }
  const GatherPicks& Picks(int index) const { return picks_[static_cast<std::size_t>(index)]; }
  const std::vector<ShotGather>& Gathers() const { return gathers_; }
  const std::vector<GatherPicks>& AllPicks() const { return picks_; }

  int CurrentGather() const { return current_; }
  void ShowGather(int index);
  void NextGather();
  void PreviousGather();

  void SetTraceAxis(GatherAxis axis);
  void SetDisplay(GatherDisplay display);
  // Throws std::invalid_argument (trace_processing.h) for settings that the
  // shown records cannot take; the page then draws them unfiltered.
  void SetProcessing(const DisplayProcessing& processing);
  const DisplayProcessing& Processing() const { return processing_; }
  // Shows the whole gather (all traces, all times).
  void ShowWholeGather();

  // Where trace i of the shown gather stands on the trace axis.
  double TracePosition(int trace) const;
  // The trace of the shown gather nearest to a position on the trace axis;
  // -1 without traces.
  int TraceNear(double position) const;
  int CurrentTrace() const { return currentTrace_; }
  void SetCurrentTrace(int trace);

  // Manual picks on the shown gather, each one undoable command. Times are
  // rounded to the trace's nearest sample and kept inside its record.
  // New manual picks take NewPickUncertaintyMs.
  void SetPick(int trace, double timeMs);
  void SetPicksAlongLine(double fromPosition, double fromMs, double toPosition, double toMs);
  void SetPickRange(int trace, double earlyMs, double lateMs);
  void MoveCurrentPick(int samples);
  void ChangeCurrentUncertainty(int samples);
  void DeleteCurrentPick();
  double NewPickUncertaintyMs() const;
  void SetNewPickUncertaintyMs(double ms);

  // The run settings whose Pick... members steer the automatic picker
  // (records/first_break_picker.h); without them the page's own copy.
  void UseSettings(Settings* settings) { settings_ = settings ? settings : &ownSettings_; }
  // "Picker...": the picker's parameters in a dialog (picker_settings_dialog.h);
  // true when they were changed (pickerSettingsChanged is emitted).
  bool EditPickerSettingsCommand();
  // Picks the shown shot (or every shot) automatically, as one command: an
  // automatic pick replaces the automatic one of its trace, manual picks
  // stay as they are, and a trace that the picker leaves without a pick
  // loses its automatic one.
  void PickAutomatically(bool allShots);
  // "Check picks": the phase between neighbouring traces and the reciprocal
  // times of every shot's picks (records/pick_checks.h), shown below the
  // shot's summary until the picks change; the lines shown, none where a
  // record could not be read.
  QStringList CheckPicks();

  // The picks of every shot as the survey of the Picks page and the run,
  // named "picks" in the folder of the first record. Throws
  // InputOutputError when there is no pick.
  PickSurvey PicksAsSurvey() const;
  // "Save picks...": every shot's picks as .sgt with their uncertainty and
  // origin (records/pick_table.h); ".sgt" is added to a name without it.
  bool SavePicksCommand();

  // Predicted times of a run, drawn where a source and receiver position of
  // the model is the one of a trace.
  void ShowModel(const Model& model);
  // The predicted time of trace i of the shown gather, if the model has one.
  std::optional<double> PredictedTime(int trace) const;

  QUndoStack* UndoStack() const { return undo_; }
  QCustomPlot* Plot() const { return plot_; }
  GatherTraces* TracesPlottable() const { return traces_; }
  // Replots at once (the page otherwise replots when events are processed).
  void ReplotNow();

 signals:
  void statusText(const QString& text);
  // "Use picks": the picks of every shot, to become the survey.
  void usePicksRequested();
  // The picker's settings were changed in its dialog.
  void pickerSettingsChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class PickChange;
  class TimingChange;
  // New picks for some traces of one gather.
  struct PickEdit {
    int Gather = 0;
    std::vector<std::size_t> Traces;
    std::vector<std::optional<TracePick>> Picks;
  };

  bool HandleKey(const QKeyEvent* event);
  // Where a shot read from a file came from.
  struct GatherSource {
    std::string Path;
    int IndexInFile = 0;
    bool Loaded = true;  // its samples are in memory
  };
  bool ReadRecordFiles(const std::vector<std::string>& files, const RecordSettings& settings,
                       std::vector<ShotGather>& gathers, std::vector<GatherSource>& sources,
                       QStringList& failures) const;
  // Reads the samples of shot index again if they were let go; false (and
  // the reason on the page) when the file no longer gives them.
  bool LoadSamples(int index);
  void BuildLayout();
  void FillShotList();
  void ReadControls();
  void RebuildTraces();
  void DrawPicks();
  void DrawPlanView();
  void UpdateInfo();
  double SnapToSample(int trace, double timeMs) const;
  double SampleInterval(int trace) const;
  // text is the undo caption; callers form it before moving the vectors in.
  void Push(const QString& text, std::vector<std::size_t> traces,
            std::vector<std::optional<TracePick>> picks);
  void Apply(const std::vector<PickEdit>& edits);
  // The timing of `to` for every shot, picks moved with their traces.
  void ApplyTimingSettings(const RecordSettings& to);
  void PushTiming(const QString& text, std::string what, RecordSettings to);
  void ShowTimingControls();
  void ApplySurveyGeometry();
  const RecordTrace& TraceAt(int trace) const;

  Dialogs& dialogs_;
  Settings ownSettings_;
  Settings* settings_ = &ownSettings_;
  std::function<const Survey*()> loadedSurvey_;
  // Positions from a survey, one per shot; empty: none taken.
  std::vector<GatherGeometry> surveyGeometry_;
  RecordSettings recordSettings_;
  QString recordSettingsPath_;
  std::vector<ShotGather> gathers_;
  std::vector<GatherPicks> picks_;
  std::vector<GatherSource> sources_;  // per shot read from a file; empty for SetGathers
  std::size_t sampleBudget_ = kSampleBudget;
  // Unsaved changes carried over an emptied undo stack (a geometry file read).
  int carriedChanges_ = 0;
  int current_ = -1;
  int currentTrace_ = -1;
  GatherAxis axis_ = GatherAxis::Offset;
  DisplayProcessing processing_;
  Model model_;
  bool haveModel_ = false;
  std::vector<std::optional<double>> predicted_;  // per trace of the shown gather
  bool viewSet_ = false;                          // the user's zoom, kept across shots

  // Mouse gestures on the gather plot.
  enum class Gesture { None, Pick, Range, Pan };
  Gesture gesture_ = Gesture::None;
  QPointF pressPixel_, lastPixel_;
  bool dragged_ = false;

  QUndoStack* undo_;
  QListWidget* lstShots;
  QComboBox* cbTraceAxis;
  QComboBox* cbDisplay;
  QComboBox* cbScaling;
  QDoubleSpinBox* seAgcWindow;
  QDoubleSpinBox* seGain;
  QDoubleSpinBox* seClip;
  QDoubleSpinBox* seLowCut;
  QDoubleSpinBox* seHighCut;
  QDoubleSpinBox* seUncertainty;
  QPushButton* btUsePicks;
  QPushButton* btPickShot;
  QPushButton* btPickAll;
  QPushButton* btSavePicks;
  QPushButton* btGeometry;
  QPushButton* btPositions;
  QPushButton* btReadPicks;
  QPushButton* btPickerSettings;
  QPushButton* btCheckPicks;
  QDoubleSpinBox* seTimeShift;
  QComboBox* cbDelaySign;
  QLabel* lbInfo;
  QLabel* lbProcessing;
  QLabel* lbPickChecks;
  QCustomPlot* plot_;
  GatherTraces* traces_;
  QCPGraph* autoGraph_;
  QCPGraph* manualGraph_;
  QCPErrorBars* autoBars_;
  QCPErrorBars* manualBars_;
  QCPGraph* currentGraph_;
  QCPGraph* predictedGraph_;
  QCPCurve* rubberBand_;
  EqualAspectPlot* planPlot_;
  QCPGraph* planReceivers_;
  QCPGraph* planSources_;
  QCPGraph* planShownReceivers_;
  QCPGraph* planShownSource_;
};

}  // namespace stratovel

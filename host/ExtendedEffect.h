// Widens the request set with codes 25 to 68 and adds a wrapper for each further host query.
// The numbered hooks (onRequestNN) and queries (queryHostNN) carry whatever meaning a host
// gives them: the framework fixes only the code, the argument positions, the answer
// conversion and the default. Derived effects override the few they need.
//
// Threads and states (see EffectBase.h): every request comes on the user-interface thread
// in any state from open to closed, also during a block, unless its operation says
// otherwise; ptr may be null for every hook. The host queries are sent on the thread that
// calls the wrapper.
#pragma once

#include "host/EffectBase.h"

class ExtendedEffect : public EffectBase {
 public:
  ExtendedEffect(HostCallback callback, int32_t programCount, int32_t parameterCount);
  ~ExtendedEffect() override;

  // Requests 25 to 68 through requestTable(); every other code goes to
  // EffectBase::dispatch unchanged.
  int32_t dispatch(int32_t request, int32_t index, int32_t value, void* ptr,
                   float opt) override;
  // The rows of requests 25 to 68.
  static RequestTable<ExtendedEffect> requestTable();

  // Declared in slot order, continuing EffectBase's table at slot 46 (getEditor) up to 131
  // (queryHost45). The numbers in the names are codes, not slots:
  //   onRequestNN   the hook of request code NN;
  //   queryHostNN   sends host query code NN and converts the answer;
  //   setFlagBitN   sets bit N of the descriptor's flags word (kFlagBitN);
  //   reservedHook88, reservedHook89   named by their slots, 88 and 89: no request
  //   reaches them and nothing calls them, like reservedFloatHook (slot 55).
  virtual EditorBase* getEditor();
  virtual int32_t queryHost6(int32_t value);
  virtual int32_t queryHost7(int32_t value);
  virtual int32_t queryHost10(int32_t value);
  virtual int32_t onRequest25(void* ptr);
  virtual int32_t queryHost11();
  virtual int32_t queryHost12();
  virtual bool onRequest26(int32_t index);
  virtual bool onRequest27(int32_t index, void* ptr);
  virtual float reservedFloatHook(int32_t a, int32_t b);
  virtual int32_t onRequest28();
  // Request 29: the name of program `index` without switching to it; text is never null.
  virtual bool getProgramNameAt(int32_t value, int32_t index, char* text);
  virtual bool onRequest30(int32_t index);
  virtual bool queryHost13();
  virtual bool queryHost14();
  virtual bool queryHost15(int32_t a, int32_t b);
  // Queries 16 and 17 ask the host to push its current values; the stored field is read
  // after the query, so whatever the host set meanwhile is what comes back.
  virtual float refreshSampleRate();
  virtual int32_t refreshBlockSize();
  virtual int32_t queryHost18();
  virtual int32_t queryHost19();
  virtual int32_t queryHost20(int32_t ignored);
  virtual int32_t queryHost21(int32_t ignored);
  virtual void onRequest31(int32_t index, bool flag);
  virtual void onRequest32(int32_t index, bool flag);
  virtual bool onRequest33(int32_t index, void* ptr);
  virtual bool onRequest34(int32_t index, void* ptr);
  // Request 35: 2 when flag bit 8 is set, otherwise 0.
  virtual int32_t getCategory();
  virtual int32_t queryHost22();
  virtual int32_t queryHost23();
  virtual int32_t queryHost24();
  virtual void setFlagBit10(bool on);
  virtual void setFlagBit11(bool on);
  virtual int32_t onRequest36();
  virtual int32_t onRequest37();
  virtual bool queryHost26(void* ptr, int32_t value, bool flag);
  virtual bool queryHost27(void* ptr, int32_t value);
  virtual bool queryHost25(void* ptr, int32_t value, int32_t index);
  virtual int32_t queryHost28();
  virtual int32_t queryHost29();
  virtual bool onRequest38(void* ptr, int32_t value, bool flag);
  virtual bool onRequest39(void* ptr, int32_t value);
  virtual bool onRequest40(void* ptr, int32_t value);
  virtual int32_t reservedHook88();
  virtual int32_t reservedHook89();
  virtual int32_t queryHost30(float value);
  virtual bool queryHost31(int32_t value, void* ptr);
  virtual bool queryHost32(void* ptr);
  virtual bool queryHost33(void* ptr);
  virtual int32_t queryHost34();
  virtual int32_t queryHost35(int32_t index, int32_t value, void* ptr, float opt);
  virtual int32_t queryHost37(void* ptr);
  virtual void setFlagBit8(bool on);
  virtual void setFlagBit9(bool on);
  virtual int32_t queryHost38();
  virtual int32_t queryHost39(void* ptr);
  virtual bool queryHost40(void* ptr);
  virtual int32_t queryHost41();
  virtual bool queryHost42();
  virtual bool onRequest41(void* ptr);
  virtual bool onRequest42(int32_t value, void* ptr);
  // Request 43: stores blockSize, then sampleRate. Like requests 10 and 11: while not
  // active, never during a block.
  virtual void setBlockSizeAndSampleRate(int32_t blockSize, float sampleRate);
  virtual bool onRequest44(bool flag);
  virtual bool onRequest45(void* ptr);
  virtual bool onRequest46(void* ptr);
  // Requests 47 and 48 write into text (never null); the defaults answer false and leave
  // it untouched.
  virtual bool getVendorText(char* text);
  virtual bool getProductText(char* text);
  virtual int32_t getProductVersion();
  // Request 50: a tagged request whose meaning index, value and opt carry.
  virtual int32_t onCustomRequest(int32_t index, int32_t value, void* ptr, float opt);
  virtual int32_t onRequest51(void* ptr);
  virtual int32_t onRequest54();
  virtual bool onRequest55(int32_t index, int32_t value);
  virtual int32_t onRequest52();
  virtual int32_t onRequest53();
  virtual bool onRequest56(int32_t index, void* ptr);
  // Request 57 answers the inverse of this hook.
  virtual bool onRequest57();
  virtual int32_t getInterfaceVersion();  // 2200
  virtual int32_t onRequest62(int32_t index, void* ptr);
  virtual int32_t onRequest63(int32_t index, void* ptr);  // -1
  virtual int32_t onRequest64(int32_t index, void* ptr);
  virtual bool onRequest65(int32_t index);
  virtual bool onRequest66(int32_t index, void* ptr);
  virtual bool onRequest67();
  virtual bool onRequest68();
  // Queries 43 and 44, sent by the editor's frame when the user starts and stops dragging
  // the control of parameter `index`. User-interface thread, while the editor is open.
  virtual bool reportGestureBegin(int32_t index);
  virtual bool reportGestureEnd(int32_t index);
  // Query 45; a null ptr sends nothing and answers false.
  virtual bool queryHost45(void* ptr);

 private:
  int32_t queryRaw(int32_t code, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                   float opt = 0.0f);
  bool queryBool(int32_t code, int32_t index = 0, int32_t value = 0, void* ptr = nullptr);
  int32_t queryOneOrZero(int32_t code, void* ptr = nullptr);
};

// A fixed vocabulary of capability names offered to derived effects.
extern const char* const hostCapabilityNames[16];
extern const char* const effectCapabilityNames[25];

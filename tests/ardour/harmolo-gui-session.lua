-- Makes, without a screen, the session ardour-gui-check.sh opens in Ardour's GUI (run by
-- ardour7-lua): a MIDI track holding Harmolo, the parameter HARMOLO_TOUCH_PARAM in Touch mode.
-- HARMOLO_STEP "create" makes it; "events" prints that parameter's automation events, one
-- "time value" line each, from the session as saved.
local step = os.getenv ("HARMOLO_STEP")
local session_dir = os.getenv ("HARMOLO_SESSION_DIR")
local lv2 = os.getenv ("HARMOLO_FORMAT") == "lv2"
local plugin_id = lv2 and "http://kelvane.com/plugins/harmolo" or "1802252341"
local plugin_type = lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.LXVST
-- Ardour numbers an LV2 plug-in's parameters by port: the control inputs follow four other ports.
local param = (lv2 and 4 or 0) + tonumber (os.getenv ("HARMOLO_TOUCH_PARAM") or "0")

local function fail (text)
	io.stderr:write ("FAILED: " .. text .. "\n")
	os.exit (1)
end

local function control_of (proc)
	local c = proc:to_insert ():to_automatable ():automation_control (
		Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, param), false)
	if c:isnil () then fail ("Ardour has no control for parameter " .. param) end
	return c
end

-- HARMOLO_BACKEND names the backend (Ardour's "None (Dummy)" when not given).
AudioEngine:set_backend (os.getenv ("HARMOLO_BACKEND") or "None (Dummy)", "", "")
if step == "create" then
	if not create_session (session_dir, "harmolo", 48000) then fail ("Ardour could not create the session") end
	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		false, ARDOUR.PluginInfo (), nil, nil, 1, "Chords",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("Ardour made no MIDI track") end
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type, "")
	if proc:isnil () then fail ("Ardour does not know the plug-in (did the scan find it?)") end
	tracks:front ():add_processor_by_index (proc, 0, nil, true)
	control_of (proc):set_automation_state (ARDOUR.AutoState.Touch)
	Session:save_state ("", false, false, false)
elseif step == "events" then
	if not load_session (session_dir, "harmolo") then fail ("Ardour could not load the session") end
	local proc = Session:route_by_name ("Chords"):nth_plugin (0)
	local list = control_of (proc):alist ()
	for e in list:events ():iter () do print (string.format ("event %s %.6f", e.when:str (), e.value)) end
else
	fail ("unknown step " .. tostring (step))
end
close_session ()

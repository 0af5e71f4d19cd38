if (typeof tarn === 'undefined') { var tarn = {}; }
tarn.windowTheme = "flat";
tarn.gadgetTheme = "flat";
tarn.dpiAware = 0;
TarnLaunch = async function() {
 tarn.debug.Init();
 tarn_InitFunctions();

}


function tarn_InitFunctions() {
}


tarn.nbLoadedModules++


